# Fails when a function in the given sources takes more than MAX_PARAMETERS parameters: past
# eight, a call site no longer shows which number is which, and the values belong in a record.
# FILES lists the sources (globs allowed), separated by commas and relative to SOURCE_DIR.
# Declarations, definitions and calls are all read; a call with too many arguments names a
# function with too many parameters just as well.
# cmake -DSOURCE_DIR=<tree> -DFILES=projection/*.h,... -DMAX_PARAMETERS=8 -P CheckParameterCount.cmake

# Applies the replacement until nothing changes: nested pairs go from the inside out.
function(replace_until_stable var pattern replacement)
  set(text "${${var}}")
  set(previous "")
  while(NOT text STREQUAL previous)
    set(previous "${text}")
    string(REGEX REPLACE "${pattern}" "${replacement}" text "${text}")
  endwhile()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" patterns "${FILES}")
set(sources "")
foreach(pattern IN LISTS patterns)
  file(GLOB matched ${SOURCE_DIR}/${pattern})
  if(NOT matched)
    message(FATAL_ERROR "No source matches ${pattern}")
  endif()
  list(APPEND sources ${matched})
endforeach()
list(REMOVE_DUPLICATES sources)

set(failures "")
foreach(file IN LISTS sources)
  file(READ ${file} text)
  # CMake lists split on semicolons and treat brackets specially: take them out first.
  string(REPLACE ";" " " text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "\"([^\"\\\\\n]|\\\\.)*\"" "\"\"" text "${text}")
  string(REGEX REPLACE "'([^'\\\\\n]|\\\\.)*'" "''" text "${text}")
  string(REGEX REPLACE "[\n\r\t ]+" " " text "${text}")
  # Commas inside template arguments separate no parameters.
  replace_until_stable(text "<[^<>();{}]*>" "")
  # Innermost parenthesised lists first; each is replaced by a marker once counted, so that a
  # parameter list holding a nested call or a function pointer is counted as one list.
  set(previous "")
  while(NOT text STREQUAL previous)
    set(previous "${text}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]* ?\\([^()]*\\)" lists "${text}")
    foreach(entry IN LISTS lists)
      string(REGEX REPLACE "^([A-Za-z_][A-Za-z0-9_]*) ?\\(([^()]*)\\)$" "\\1" name "${entry}")
      string(REGEX REPLACE "^([A-Za-z_][A-Za-z0-9_]*) ?\\(([^()]*)\\)$" "\\2" inner "${entry}")
      # Commas inside braces separate the fields of one record argument.
      replace_until_stable(inner "{[^{}]*}" "@")
      string(REGEX REPLACE "[^,]" "" commas "${inner}")
      string(LENGTH "${commas}" count)
      math(EXPR count "${count} + 1")
      if(count GREATER MAX_PARAMETERS AND NOT name MATCHES "^(if|for|while|switch|return|sizeof|static_assert|snprintf|printf)$")
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND failures "  ${shown}: ${name} (${count})")
      endif()
    endforeach()
    string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*) ?\\([^()]*\\)" "\\1@" text "${text}")
    string(REGEX REPLACE "\\([^()]*\\)" "@" text "${text}")
  endwhile()
endforeach()
if(failures)
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n" shown)
  message(FATAL_ERROR "Functions with more than ${MAX_PARAMETERS} parameters:\n${shown}\n")
endif()
