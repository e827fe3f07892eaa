# Build helpers shared by every folder of the tree.
#
#   velmora_library(<target> DIRS <dirs...> [LIBS <libs...>])
#       A static library from every *.cpp in the given folders (relative to the calling
#       CMakeLists.txt). New files are picked up when CMake runs again.
#   velmora_program(<ExeName> SOURCES <files...> [LIBS <libs...>] [ICON_COLOR RRGGBB] [RC <extra .rc>])
#       A GUI program (entry point wWinMain) with the icon group "AAA", a version resource
#       and a manifest asking for common controls 6. The file is <ExeName>.exe in the output folder.
#       An extra .rc is compiled on its own: its icon images need fixed ids from 200 up, as
#       "AAA" takes the ids 1 to 4. The global property VELMORA_PROGRAMS lists every program.
#   velmora_tests(<area> [LIBS <libs...>] [PROGRAMS <targets...>] [LOCKS <names...>])
#       Every *_test.cpp of the calling folder becomes the test program <area>_<stem> and one
#       CTest test. *_screen_test.cpp files need a real screen: label "screen", Wine's X11 driver
#       under the Xvfb that scripts/test.sh starts. The rest run with Wine's null display driver.
#       PROGRAMS and LOCKS apply to every test of the folder (see velmora_test_needs).
#   velmora_test_needs(<test> [PROGRAMS <targets...>] [LOCKS <names...>] [SOURCES <files...>])
#       What one test needs: programs built before it runs, resource locks it shares with other
#       tests (velmora_system_names: the system's global events, window marks and hot keys, so
#       no two such tests run at once) and extra sources (resource scripts) of its program.
#   velmora_test_tool(<name> SOURCES <files...> [LIBS <libs...>] [GUI])
#       A helper program for tests (console with main(), or GUI with wWinMain).
#   velmora_host_test(<name> COMMAND <cmd...> [SCREEN] [PROGRAMS <targets...>] [LOCKS <names...>])
#       A test run on the build host (a script that drives our programs through Wine).
#   velmora_bench(<name> SOURCES <files...> [LIBS <libs...>])
#       A benchmark program; built, never run by the tests.

set(VELMORA_BIN ${CMAKE_BINARY_DIR}/bin)
set(VELMORA_WINE_NULL ${CMAKE_BINARY_DIR}/wine/null)
set(VELMORA_WINE_X11 ${CMAKE_BINARY_DIR}/wine/x11)
get_filename_component(VELMORA_TESTDATA_DIR "${CMAKE_SOURCE_DIR}/../shared/testdata" ABSOLUTE)

# One Python for the build's scripts and the host-side checks, which read pictures through
# Pillow. The first python3 on the path may lack it (a version manager's shim, say): the first
# one that can import it is taken.
function(velmora_python_has_pillow result candidate)
  execute_process(COMMAND ${candidate} -c "import PIL" RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
  if(failed)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
find_program(VELMORA_PYTHON NAMES python3 PATHS /usr/bin /usr/local/bin VALIDATOR velmora_python_has_pillow)
if(NOT VELMORA_PYTHON)
  message(FATAL_ERROR "No python3 that can import Pillow: install python3-pil")
endif()
set(Python3_EXECUTABLE ${VELMORA_PYTHON})
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(velmora_compile_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_definitions(${target} PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                             _WIN32_WINNT=0x0601 WINVER=0x0601)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

function(velmora_link_static target)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VELMORA_BIN})
endfunction()

function(velmora_library target)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS A_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_LIBS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  velmora_compile_options(${target})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_LIBS})
endfunction()

# The program icon is drawn by a script of ours, one tint per program.
function(velmora_icon out color)
  add_custom_command(OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/make_icon.py --color ${color} ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make_icon.py
    COMMENT "Drawing ${out}" VERBATIM)
endfunction()

function(velmora_program name)
  cmake_parse_arguments(A "" "ICON_COLOR;DESCRIPTION" "SOURCES;LIBS;RC" ${ARGN})
  if(NOT A_ICON_COLOR)
    set(A_ICON_COLOR 2f6fd0)
  endif()
  if(NOT A_DESCRIPTION)
    set(A_DESCRIPTION ${name})
  endif()
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/res-${name})
  file(MAKE_DIRECTORY ${gen})
  velmora_icon(${gen}/AAA.ico ${A_ICON_COLOR})
  set(VELMORA_RC_NAME ${name})
  set(VELMORA_RC_DESCRIPTION ${A_DESCRIPTION})
  set(VELMORA_RC_ICON ${gen}/AAA.ico)
  set(VELMORA_RC_MANIFEST ${CMAKE_SOURCE_DIR}/cmake/program.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.rc.in ${gen}/program.rc @ONLY)
  set_source_files_properties(${gen}/program.rc PROPERTIES OBJECT_DEPENDS
    "${gen}/AAA.ico;${CMAKE_SOURCE_DIR}/cmake/program.manifest")
  add_executable(${name} WIN32 ${A_SOURCES} ${gen}/program.rc ${A_RC})
  velmora_compile_options(${name})
  target_link_options(${name} PRIVATE -municode)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  velmora_link_static(${name})
  set_property(GLOBAL APPEND PROPERTY VELMORA_PROGRAMS ${name})
endfunction()

# Wine's own errors of memory layout stay on: a process it cannot lay out ends before any line
# of ours runs, and this is then the only word of why.
function(velmora_test_env test prefix)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "WINEPREFIX=${prefix}" "WINEDEBUG=-all,err+virtual" "WINEDLLOVERRIDES=mscoree,mshtml="
    "VELMORA_BIN=${VELMORA_BIN}" "VELMORA_TESTDATA_DIR=${VELMORA_TESTDATA_DIR}")
endfunction()

function(velmora_test_properties test screen)
  if(screen)
    velmora_test_env(${test} ${VELMORA_WINE_X11})
    set_tests_properties(${test} PROPERTIES LABELS screen FIXTURES_REQUIRED wine_x11
                         RESOURCE_LOCK screen TIMEOUT 600)
  else()
    velmora_test_env(${test} ${VELMORA_WINE_NULL})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine_null TIMEOUT 600)
  endif()
endfunction()

function(velmora_test_target target)
  velmora_compile_options(${target})
  # Wine sees the host's root as drive Z:; forward slashes work in every Win32 file call.
  target_compile_definitions(${target} PRIVATE "VELMORA_TESTDATA=L\"Z:${VELMORA_TESTDATA_DIR}\"")
  velmora_link_static(${target})
endfunction()

# Programs a test runs are built with it; a lock keeps tests that share it from running at once.
function(velmora_test_needs test)
  cmake_parse_arguments(A "" "" "PROGRAMS;LOCKS;SOURCES" ${ARGN})
  # A host test has no program of its own to depend on: the build makes every program anyway.
  if(A_PROGRAMS AND TARGET ${test})
    add_dependencies(${test} ${A_PROGRAMS})
  endif()
  if(A_LOCKS)
    set_property(TEST ${test} APPEND PROPERTY RESOURCE_LOCK ${A_LOCKS})
  endif()
  if(A_SOURCES)
    target_sources(${test} PRIVATE ${A_SOURCES})
  endif()
endfunction()

function(velmora_tests area)
  cmake_parse_arguments(A "" "" "LIBS;PROGRAMS;LOCKS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(file IN LISTS files)
    get_filename_component(stem ${file} NAME_WE)
    set(target ${area}_${stem})
    add_executable(${target} ${file})
    velmora_test_target(${target})
    file(READ ${file} text)
    if(text MATCHES "int[ \t]+main[ \t]*\\(")
      target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest)
    else()
      target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest_main)
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_color=no)
    if(stem MATCHES "_screen_test$")
      velmora_test_properties(${target} TRUE)
    else()
      velmora_test_properties(${target} FALSE)
    endif()
    velmora_test_needs(${target} PROGRAMS ${A_PROGRAMS} LOCKS ${A_LOCKS})
  endforeach()
endfunction()

function(velmora_test_tool name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LIBS" ${ARGN})
  if(A_GUI)
    add_executable(${name} WIN32 ${A_SOURCES})
    target_link_options(${name} PRIVATE -municode)
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  velmora_test_target(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

function(velmora_host_test name)
  cmake_parse_arguments(A "SCREEN" "" "COMMAND;PROGRAMS;LOCKS" ${ARGN})
  add_test(NAME ${name} COMMAND ${A_COMMAND})
  velmora_test_properties(${name} ${A_SCREEN})
  velmora_test_needs(${name} PROGRAMS ${A_PROGRAMS} LOCKS ${A_LOCKS})
endfunction()

function(velmora_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  velmora_test_target(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()
