# drumpads_service(NAME [DEPS targets...])
# One services/ facility: a static library services_NAME from the .cpp files of
# the calling folder. The INTERFACE target `services` links every facility.
function(drumpads_service name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(services_${name} STATIC ${sources})
    target_include_directories(services_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(services_${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(services_${name} INTERFACE)
    target_include_directories(services_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(services_${name} INTERFACE ${ARG_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY DRUMPADS_SERVICES services_${name})
endfunction()

# drumpads_test(NAME [LIBS targets...])
# A GoogleTest program tests_NAME from the .cpp files of the calling folder,
# registered with CTest test by test; tests/support/test_environment.cpp gives
# each one a dummy sound card and an offscreen display.
function(drumpads_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(tests_${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_environment.cpp)
  target_include_directories(tests_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(tests_${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(tests_${name} PRIVATE
    DRUMPADS_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    DRUMPADS_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(tests_${name} DISCOVERY_TIMEOUT 60)
endfunction()

# Adds every sub-folder of the calling folder that has a CMakeLists.txt.
function(drumpads_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# drumpads_bench(NAME [LIBS targets...]): a Google Benchmark program bench_NAME
# from the .cpp files of the calling folder.
function(drumpads_bench name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(bench_${name} ${sources})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} bench_support)
endfunction()
