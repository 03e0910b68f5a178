// A dialog without a windowing system: the items of the platform layer kept in memory. The
// dialog's logic runs on it unchanged, and tests type, click and read through it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct HeadlessItem {
    bool exists = false;
    std::string text;
    bool checked = false;
    std::vector<std::string> list;
    int32_t selection = -1;
    bool enabled = true;
    int32_t redraws = 0;
};

struct HeadlessDialog;
// The dialog the headless colour chooser answers for (the chooser has no window of its own).
extern HeadlessDialog* gHeadlessChooser;
// The resource names of the message dialogs shown, in order (their texts are the message
// parameters').
extern std::vector<std::string> gHeadlessMessages;

struct HeadlessDialog {
    HeadlessItem items[201];
    std::map<int32_t, int32_t> timers;  // running timer -> its period
    int32_t paneDraws = 0;
    int32_t paneClears = 0;  // pane cleared before a render's first rows were drawn
    int32_t endCode = 0;  // 0 while open
    bool captured = false;
    int32_t beeps = 0;
    std::vector<int32_t> postedCommands;
    std::vector<std::pair<int32_t, int32_t>> postedMoves;
    // What the colour chooser answers: chosen (with the colour) or cancelled.
    bool chooserAnswers = false;
    uint8_t chooserColour[3] = {0, 0, 0};
    int32_t chooserCalls = 0;
    // The edit notice that a text write sends, as a window's edit field does; null sends none.
    void (*editNotice)(void* window, int32_t id) = nullptr;
};

// A dialog holding an item for every id the main dialog's resource has.
void HeadlessDialogAddMainItems(HeadlessDialog* dialog);
