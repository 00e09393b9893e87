# kobel_add_tests(<prefix> LIBS <libs...> [SOURCES <files...>])
# Makes one GoogleTest executable per *_test.cpp file of the calling folder's tests/
# (or of the SOURCES given), linked against LIBS, and registers its tests with CTest.
include(GoogleTest)

function(kobel_add_tests prefix)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  if(NOT KOBEL_TESTS)
    return()
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  endif()
  foreach(src ${sources})
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE
      KOBEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KOBEL_BINARY_DIR="${PROJECT_BINARY_DIR}"
      KOBEL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    gtest_discover_tests(${target}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
