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

# qv_library(NAME <target> SOURCES <files...> [DEPS <targets...>])
# One static library per folder; its public include folder is the folder itself.
function(qv_library)
  cmake_parse_arguments(QL "" "NAME" "SOURCES;DEPS;INCLUDES" ${ARGN})
  if(NOT QL_SOURCES)
    # A folder whose files are all headers (or not written yet).
    add_library(${QL_NAME} INTERFACE)
    target_include_directories(${QL_NAME} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${QL_INCLUDES})
    target_link_libraries(${QL_NAME} INTERFACE ${QL_DEPS})
    return()
  endif()
  add_library(${QL_NAME} STATIC ${QL_SOURCES})
  target_include_directories(${QL_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${QL_INCLUDES})
  target_link_libraries(${QL_NAME} PUBLIC ${QL_DEPS} PRIVATE qv_warnings)
endfunction()

# qv_glob_sources(<var>): every .cpp of the calling folder (not its subfolders).
macro(qv_glob_sources var)
  file(GLOB ${var} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
endmacro()

# qv_tests(DEPS <targets...>): one test program per test_*.cpp of the calling folder,
# each discovered by ctest case by case.
function(qv_tests)
  cmake_parse_arguments(QT "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  foreach(t ${tests})
    get_filename_component(stem ${t} NAME_WE)
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${t} ${helpers})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${exe} PRIVATE ${QT_DEPS} qv_test_support GTest::gtest GTest::gmock GTest::gtest_main qv_warnings)
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
