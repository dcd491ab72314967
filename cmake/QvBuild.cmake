# Shared build settings and the helpers every folder uses.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

add_library(qv_warnings INTERFACE)
target_compile_options(qv_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)

if(QV_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(QV_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT QV_SANITIZE STREQUAL "")
  message(FATAL_ERROR "QV_SANITIZE must be empty, address or thread")
endif()

# Some two hundred test programs each link the whole meter, so their debug information was
# most of a build folder's size: it is compressed, and the sanitizer builds keep line tables
# only, which is all their stack traces use.
option(QV_COMPRESS_DEBUG_INFO "Compress the debug information of objects and programs" ON)
if(QV_COMPRESS_DEBUG_INFO)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
if(NOT QV_SANITIZE STREQUAL "")
  add_compile_options(-g1)
endif()

# Every header is included by its path from the top of the tree ("engine/LoudnessMeter.h"), so
# an include names the library it comes from; tools/check_layers.sh checks which library may
# include which.
set(QV_INCLUDE_ROOT ${PROJECT_SOURCE_DIR})

# qv_library(NAME <target> SOURCES <files...> [DEPS <targets...>])
# One static library per folder, its sources listed by name. A folder of headers only gives an
# interface library.
function(qv_library)
  cmake_parse_arguments(QL "" "NAME" "SOURCES;DEPS" ${ARGN})
  foreach(source ${QL_SOURCES})
    if(NOT IS_ABSOLUTE "${source}" AND NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
      message(FATAL_ERROR "${QL_NAME}: source ${CMAKE_CURRENT_SOURCE_DIR}/${source} does not exist")
    endif()
  endforeach()
  if(NOT QL_SOURCES)
    add_library(${QL_NAME} INTERFACE)
    target_include_directories(${QL_NAME} INTERFACE ${QV_INCLUDE_ROOT})
    target_link_libraries(${QL_NAME} INTERFACE ${QL_DEPS})
    return()
  endif()
  add_library(${QL_NAME} STATIC ${QL_SOURCES})
  target_include_directories(${QL_NAME} PUBLIC ${QV_INCLUDE_ROOT})
  target_link_libraries(${QL_NAME} PUBLIC ${QL_DEPS} PRIVATE qv_warnings)
endfunction()

# qv_tests(DEPS <targets...> TESTS <test_*.cpp...> [SUPPORT <support_*.cpp...>])
# One test program per listed test file, linked with the folder's support files; ctest
# discovers each case.
function(qv_tests)
  cmake_parse_arguments(QT "" "" "DEPS;TESTS;SUPPORT" ${ARGN})
  if(NOT QT_TESTS)
    message(FATAL_ERROR "qv_tests in ${CMAKE_CURRENT_SOURCE_DIR} lists no test")
  endif()
  foreach(source ${QT_TESTS} ${QT_SUPPORT})
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "qv_tests: ${source} does not exist")
    endif()
  endforeach()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  # The support files are compiled once for the folder, not once per test program.
  set(support_objects "")
  if(QT_SUPPORT)
    # Named after the first test program, as a folder may have several groups.
    list(GET QT_TESTS 0 first_test)
    get_filename_component(first_stem ${first_test} NAME_WE)
    set(support_objects ${prefix}_${first_stem}_support)
    add_library(${support_objects} OBJECT ${QT_SUPPORT})
    target_link_libraries(${support_objects} PUBLIC ${QT_DEPS} qv_test_support GTest::gtest GTest::gmock PRIVATE qv_warnings)
  endif()
  foreach(t ${QT_TESTS})
    get_filename_component(stem ${t} NAME_WE)
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${t})
    target_link_libraries(${exe} PRIVATE ${support_objects} ${QT_DEPS} qv_test_support GTest::gtest GTest::gmock GTest::gtest_main qv_warnings)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
