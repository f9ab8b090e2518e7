# One static library per component folder: the folder's .cpp files, headers beside them,
# included as "Module/Component/Name.h" from the repository root.
# JSON: the folder's files share the precompiled nlohmann-json header (vx_json_pch).
function(vx_component target)
  cmake_parse_arguments(ARG "JSON" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    if(ARG_JSON)
      vx_shared_pch(vx_json_pch LIBS nlohmann_json::nlohmann_json HEADERS <nlohmann/json.hpp> ${VX_PCH_STD_HEADERS})
      target_precompile_headers(${target} REUSE_FROM vx_json_pch)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# Every *Tests.cpp in a folder becomes its own test program linked to LIBS, so a
# component's tests build without the rest of the tree. The folder's support/*.cpp are compiled
# once, into objects its programs share (vx_test_support_target names them for other folders):
# an object library, not a static one, so a support file that only registers something at start
# is still linked in.
function(vx_test_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT VELLUMRIX_TESTS)
    return()
  endif()
  vx_test_pch()
  set(qt_libs ${ARG_LIBS})
  list(FILTER qt_libs INCLUDE REGEX "^Qt6::")
  if(qt_libs)
    set(VX_TEST_USES_QT ON)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/*Tests.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${folder}/support/*.cpp)
  file(GLOB support_headers CONFIGURE_DEPENDS ${folder}/support/*.h)
  set(libs ${ARG_LIBS} vx_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(support)
    vx_test_support_target(${folder} support_target)
    add_library(${support_target} OBJECT ${support} ${support_headers})
    target_include_directories(${support_target} PUBLIC ${PROJECT_SOURCE_DIR} ${folder})
    target_link_libraries(${support_target} PUBLIC ${libs})
    vx_test_build_settings(${support_target} ${support} ${support_headers})
    set(libs ${support_target})
  endif()
  foreach(test ${tests})
    get_filename_component(name ${test} NAME_WE)
    add_executable(${name} ${test})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${folder})
    target_link_libraries(${name} PRIVATE ${libs})
    vx_test_build_settings(${name} ${test})
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()

# The library that holds a test folder's support/*.cpp.
function(vx_test_support_target folder out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
  string(MAKE_C_IDENTIFIER "${relative}" id)
  set(${out} vx_support_${id} PARENT_SCOPE)
endfunction()

# Options for the tests' own code only, after the build's flags: the sanitizer build compiles it
# unoptimised (-O0), which builds it in half the time while the code under test stays optimised.
set(VELLUMRIX_TEST_COMPILE_OPTIONS "" CACHE STRING "Compile options of test programs and their support code")

# What every test object shares: the definitions, the precompiled GoogleTest header (with Qt's
# for the tests of Qt code), and moc only where a source declares a QObject (a moc step per
# program costs more than its compile).
function(vx_test_build_settings target)
  vx_test_definitions(${target})
  target_compile_options(${target} PRIVATE ${VELLUMRIX_TEST_COMPILE_OPTIONS})
  # Qt's targets add -fPIC; a header precompiled with other code-model flags would be refused.
  target_compile_options(${target} PRIVATE -fPIC)
  if(VX_TEST_USES_QT)
    target_precompile_headers(${target} REUSE_FROM vx_qt_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM vx_test_pch)
  endif()
  set(moc OFF)
  foreach(source ${ARGN})
    file(STRINGS ${source} qobject REGEX "Q_OBJECT|Q_GADGET|#include \".*\\.moc\"")
    if(qobject)
      set(moc ON)
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC ${moc})
endfunction()

# A work tree beside the checkout names the corpus of the checkout's folder here.
set(VELLUMRIX_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/corpus" CACHE PATH "Real-world files the tests read where present")

function(vx_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VX_CORPUS_DIR="${VELLUMRIX_CORPUS_DIR}")
endfunction()

# GoogleTest's headers (and nlohmann-json's, and Qt's) are most of a test file's compile time:
# every test program reuses one precompiled copy, the tests of Qt code another one with Qt's.
function(vx_test_pch)
  set(headers <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp> ${VX_PCH_STD_HEADERS})
  set(libs GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
  foreach(pch vx_test_pch vx_qt_test_pch)
    if(TARGET ${pch} OR (pch STREQUAL "vx_qt_test_pch" AND NOT VELLUMRIX_APP))
      continue()
    endif()
    if(pch STREQUAL "vx_qt_test_pch")
      # Only headers whose contents don't hang on which other Qt modules a program links.
      list(APPEND headers ${VX_PCH_QT_HEADERS})
      list(APPEND libs Qt6::Widgets)
    endif()
    vx_shared_pch(${pch} LIBS ${libs} HEADERS ${headers} OPTIONS -fPIC ${VELLUMRIX_TEST_COMPILE_OPTIONS})
    vx_test_definitions(${pch})
  endforeach()
endfunction()

set(VX_PCH_STD_HEADERS <algorithm> <cmath> <cstdint> <filesystem> <functional> <map> <memory> <optional>
  <string> <string_view> <vector>)
set(VX_PCH_QT_HEADERS <QAction> <QApplication> <QDialog> <QEvent> <QFrame> <QGridLayout> <QHBoxLayout>
  <QLabel> <QMainWindow> <QMenu> <QObject> <QPainter> <QPainterPath> <QPointer> <QPushButton> <QScrollArea>
  <QScrollBar> <QString> <QTimer> <QToolButton> <QVBoxLayout> <QWidget>)

# A precompiled header that several targets reuse: an object library of its own, whose compile
# options and definitions the targets must share (else the compiler refuses the header).
function(vx_shared_pch pch)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS;OPTIONS" ${ARGN})
  if(TARGET ${pch})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/${pch}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "")
  endif()
  add_library(${pch} OBJECT ${source})
  target_link_libraries(${pch} PRIVATE ${ARG_LIBS})
  target_compile_options(${pch} PRIVATE ${ARG_OPTIONS})
  target_precompile_headers(${pch} PRIVATE ${ARG_HEADERS})
endfunction()

# A component folder of the Qt application: like vx_component, with moc and resources.
function(vx_qt_component target)
  vx_component(${target} ${ARGN})
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    # Qt's headers are most of a window file's compile time.
    vx_shared_pch(vx_qt_pch LIBS Qt6::Widgets HEADERS ${VX_PCH_QT_HEADERS} ${VX_PCH_STD_HEADERS})
    target_precompile_headers(${target} REUSE_FROM vx_qt_pch)
    # moc's dependency file names only the headers it saw last time, so a header added to an
    # existing build folder would get no moc run: a changed header list forces one.
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    string(SHA1 listed "${headers}")
    if(NOT listed STREQUAL "${VX_MOC_HEADERS_${target}}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
      set(VX_MOC_HEADERS_${target} "${listed}" CACHE INTERNAL "")
    endif()
  endif()
endfunction()
