# Third-party libraries. All come from the distribution's packages; where a target has no
# package (pugixml and GoogleTest for MinGW), their sources are compiled in.

find_package(ZLIB REQUIRED)

if(KALVORN_PUGIXML_SOURCE)
  add_library(pugixml STATIC ${KALVORN_PUGIXML_SOURCE}/src/pugixml.cpp)
  target_include_directories(pugixml SYSTEM PUBLIC ${KALVORN_PUGIXML_SOURCE}/src)
  add_library(pugixml::pugixml ALIAS pugixml)
else()
  find_package(pugixml REQUIRED)
  if(NOT TARGET pugixml::pugixml)
    add_library(pugixml::pugixml ALIAS pugixml)
  endif()
endif()

find_package(Eigen3 3.3 REQUIRED NO_MODULE)

# Header-only, so the Windows host takes them from the build machine too.
find_package(CLI11 CONFIG REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

if(KALVORN_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KALVORN_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
endif()

if(KALVORN_BENCH)
  find_package(benchmark REQUIRED)
endif()
