# What can be checked of android/ without the Android SDK:
#   cmake -DROOT=<source folder> -DCLASSES=<compiled classes> -DJAVAP=<javap> -P CheckAndroidProject.cmake
# - every static Java method the game's C++ looks up (name and JNI signature,
#   read from its calls in game/) is a public static method of the project's
#   host classes, and callCppCallback is their native method;
# - the manifest names the activity, landscape and full screen;
# - Gradle builds the native code through the top CMake project and copies
#   the generated assets in.
set(faults "")

function(javap_of class out)
  execute_process(COMMAND ${JAVAP} -s -public -cp ${CLASSES} ${class}
                  OUTPUT_VARIABLE text ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "javap ${class}: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
javap_of(de.Quorvik.Dravello.AppActivity game_class)
javap_of(org.dravello.engine.AppActivity engine_class)

# The (name, signature) pairs of the game's host calls.
file(GLOB_RECURSE sources "${ROOT}/game/*.cpp")
set(pairs "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  string(REPLACE ";" "<semicolon>" text "${text}") # signatures hold semicolons, lists split at them
  string(REGEX MATCHALL "\"[A-Za-z]+\", \"\\([^\"]*\\)[VZIJ]\"" found "${text}")
  list(APPEND pairs ${found})
endforeach()
list(REMOVE_DUPLICATES pairs)
list(LENGTH pairs count)
if(count LESS 14)
  message(FATAL_ERROR "only ${count} host calls found in game/; has their form changed?")
endif()

foreach(pair IN LISTS pairs)
  string(REGEX REPLACE "^\"([A-Za-z]+)\", \"(.*)\"$" "\\1" name "${pair}")
  string(REGEX REPLACE "^\"([A-Za-z]+)\", \"(.*)\"$" "\\2" signature "${pair}")
  string(REPLACE "<semicolon>" ";" signature "${signature}")
  set(class_text "${game_class}")
  set(class_name de.Quorvik.Dravello.AppActivity)
  if(name STREQUAL "exitGame")
    set(class_text "${engine_class}")
    set(class_name org.dravello.engine.AppActivity)
  endif()
  string(REPLACE "[" "\\[" sig_re "${signature}")
  string(REPLACE "(" "\\(" sig_re "${sig_re}")
  string(REPLACE ")" "\\)" sig_re "${sig_re}")
  if(NOT class_text MATCHES "public static [^\n]* ${name}\\([^\n]*\n *descriptor: ${sig_re}\n")
    string(APPEND faults "\n  ${class_name} has no public static ${name}${signature}")
  endif()
endforeach()
if(NOT engine_class MATCHES "public static native void callCppCallback\\(\\);\n *descriptor: \\(\\)V\n")
  string(APPEND faults "\n  org.dravello.engine.AppActivity does not declare native callCppCallback()V")
endif()
if(NOT game_class MATCHES "class de.Quorvik.Dravello.AppActivity extends org.dravello.engine.AppActivity")
  string(APPEND faults "\n  the game's activity does not stand on the engine's")
endif()

file(READ "${ROOT}/android/app/src/main/AndroidManifest.xml" manifest)
foreach(needle IN ITEMS "android:name=\"de.Quorvik.Dravello.AppActivity\"" "android:screenOrientation=\"sensorLandscape\""
                        "Theme.NoTitleBar.Fullscreen" "android.intent.category.LAUNCHER")
  string(FIND "${manifest}" "${needle}" at)
  if(at LESS 0)
    string(APPEND faults "\n  the manifest lacks ${needle}")
  endif()
endforeach()
file(READ "${ROOT}/android/app/build.gradle" gradle)
foreach(needle IN ITEMS "path file(\"../../CMakeLists.txt\")" "targets \"dravello\"" "copyDravelloAssets")
  string(FIND "${gradle}" "${needle}" at)
  if(at LESS 0)
    string(APPEND faults "\n  app/build.gradle lacks ${needle}")
  endif()
endforeach()

if(faults)
  message(FATAL_ERROR "android/ does not match the game:${faults}")
endif()
message(STATUS "android/: ${count} host methods present with their signatures; manifest and Gradle build as expected")
