# Helpers that keep each subsystem folder's CMakeLists to one or two lines.

# Every test keeps the program's config folder (preferences, the recent-files list, custom
# measurements) in the build tree, never in the user's own: what a developer set there cannot
# change a result, and no test or run it starts writes the user's recent-files list. A test that
# needs a folder of its own still sets one.
set(QUELMAR_TEST_CONFIG "QUELMAR_CONFIG_DIR=set:${CMAKE_BINARY_DIR}/test-config")

# quelmar_tests_use_test_config(): at the end of the calling folder's CMakeLists, gives each test
# it added (add_test, quelmar_add_screenshot) the tests' config folder. The tests GoogleTest
# discovers get it from quelmar_add_test and quelmar_add_ui_test.
function(quelmar_tests_use_test_config)
  get_property(deferred DIRECTORY PROPERTY QUELMAR_TEST_CONFIG_DEFERRED)
  if(NOT deferred)
    set_property(DIRECTORY PROPERTY QUELMAR_TEST_CONFIG_DEFERRED TRUE)
    cmake_language(DEFER CALL quelmar_set_test_config)
  endif()
endfunction()
function(quelmar_set_test_config)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${QUELMAR_TEST_CONFIG}")
  endif()
endfunction()

# quelmar_core_library(<folder> [EXCLUDE files...] [DEPENDS targets...])
# One static library quelmar_<folder> from every .cpp in src/<folder> (not ui/), less the files
# matching the patterns after EXCLUDE (those build a library of their own in the same folder).
function(quelmar_core_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    file(GLOB excluded CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    if(excluded)
      list(REMOVE_ITEM sources ${excluded})
    endif()
  endforeach()
  set(target quelmar_${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# quelmar_add_test(<folder> [DEPENDS targets...])
# One GoogleTest executable test_<folder> from every .cpp in tests/<folder>; the shared test
# helpers of tests/support are on its include path. Its tests carry the label <folder>, so that a
# run can pick a subsystem's tests (ctest -L solver).
function(quelmar_add_test folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE quelmar_${folder} ${ARG_DEPENDS} GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${target} PRIVATE QUELMAR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${folder} ENVIRONMENT_MODIFICATION "${QUELMAR_TEST_CONFIG}")
endfunction()

# quelmar_ui_library(<folder> [DEPENDS targets...])
# The Qt windows of a subsystem: library quelmar_<folder>_ui from every .cpp in src/<folder>/ui,
# with moc run on its headers.
function(quelmar_ui_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  set(target quelmar_${folder}_ui)
  add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC quelmar_${folder} ${ARG_DEPENDS} Qt6::Widgets)
endfunction()

# quelmar_add_ui_test(<folder> [DEPENDS targets...])
# One GoogleTest executable test_<folder>_ui from every .cpp in the calling folder and the shared
# main() with the QApplication (tests/support/ui_test_main.cpp), run on Qt's offscreen platform:
# no display needed.
function(quelmar_add_ui_test folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder}_ui)
  add_executable(${target} ${sources} ${CMAKE_SOURCE_DIR}/tests/support/ui_test_main.cpp)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PRIVATE quelmar_${folder}_ui ${ARG_DEPENDS} Qt6::Test GTest::gtest GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${target} PRIVATE QUELMAR_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                                  ENVIRONMENT_MODIFICATION "${QUELMAR_TEST_CONFIG}")
endfunction()

# quelmar_add_screenshot(<test name> <executable> [TIMEOUT seconds] [ENVIRONMENT var=value...]
#                        [ARGS arguments...])
# A screenshot test: the executable runs on a virtual X display of its own (Xvfb, 1280x1024, Qt's
# xcb platform; tests/support/on-virtual-display) and writes its pictures where its arguments say.
# Without Xvfb there is no test.
function(quelmar_add_screenshot name executable)
  cmake_parse_arguments(ARG "" "TIMEOUT" "ENVIRONMENT;ARGS" ${ARGN})
  find_program(QUELMAR_XVFB Xvfb)
  if(NOT QUELMAR_XVFB)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/support/on-virtual-display $<TARGET_FILE:${executable}> ${ARG_ARGS})
  set(environment QT_QPA_PLATFORM=xcb ${ARG_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${environment}")
  quelmar_tests_use_test_config()
endfunction()
