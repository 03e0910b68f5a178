// The bias and gain curves of procedural texturing on [0, 1], in single precision: bias bends
// the interval towards one end, gain makes it S-shaped about its middle. The solid generators
// use them to space slices and rows unevenly.
#pragma once

// t^(-log2 b); 0 at t = 0 whatever b is. b = 0.5 is the identity.
float BiasCurve(float t, float b);
// 0 below 0.001, 1 above 0.999, between them the two halves 0.5 (2t)^e and
// 1 - 0.5 (2 - 2t)^e with e = -log2(1 - g). g = 0.5 is the identity there.
float GainCurve(float t, float g);
