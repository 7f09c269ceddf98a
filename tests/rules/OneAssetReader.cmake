# Every asset is read through engine::FileUtils::openFile, on SDL's RWops, so
# that the same code reads the assets inside an APK. This rule fails on any
# other way of opening a file in the product's sources:
#   cmake -DROOT=<source folder> -P OneAssetReader.cmake
# Files that open what is not an asset (the player's data folder, scripts
# and recordings given on the command line) are named below with the reason.
set(forbidden
  "IMG_Load[ \t]*\\("        # SDL_image by path
  "TTF_OpenFont(Index)?[ \t]*\\(" # SDL_ttf by path
  "Mix_LoadWAV[ \t]*\\("     # SDL_mixer by path
  "Mix_LoadMUS[ \t]*\\("
  "SDL_RWFromFile[ \t]*\\(.*\"r"  # files written (screenshots, recordings) are no concern
  "load_file[ \t]*\\("       # pugixml by path
  "ifstream"
  "fopen[ \t]*\\(.*\"r"
  "[^a-z_]open[ \t]*\\([^)]*O_RDONLY"
  "is_regular_file"
  "directory_iterator")

# path relative to ROOT -> why it may open files itself
set(allowed_engine/base/FileUtils.cpp "the one asset reader")
set(allowed_engine/store/SettingsDatabase.cpp "the settings database in the data folder")
set(allowed_host/desktop/AnalyticsLog.cpp "the analytics log in the data folder")
set(allowed_engine/render/Renderer.cpp "writes screenshots, to see a write that fails on flushing")
set(allowed_launcher/Session.cpp "scripts and recordings named on the command line")
set(allowed_launcher/main.cpp "finds the desktop assets folder before FileUtils gets it")

file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/engine/*.cpp" "${ROOT}/engine/*.h"
  "${ROOT}/game/*.cpp" "${ROOT}/game/*.h"
  "${ROOT}/host/*.cpp" "${ROOT}/host/*.h"
  "${ROOT}/launcher/*.cpp" "${ROOT}/launcher/*.h")
if(NOT sources)
  message(FATAL_ERROR "no sources found under ${ROOT}")
endif()

set(faults "")
foreach(source IN LISTS sources)
  if(DEFINED allowed_${source})
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    string(REGEX REPLACE "//.*" "" line "${line}") # comments may name what they like
    foreach(pattern IN LISTS forbidden)
      if(line MATCHES "${pattern}")
        string(APPEND faults "\n  ${source}:${n}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
list(LENGTH sources count)
if(faults)
  message(FATAL_ERROR "files opened outside FileUtils::openFile (read assets through it, or name the file "
                      "and its reason in ${CMAKE_CURRENT_LIST_FILE}):${faults}")
endif()
message(STATUS "${count} sources checked: every asset is read through FileUtils::openFile")
