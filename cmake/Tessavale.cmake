# Helpers shared by the project's CMake files.

# Adds every direct subfolder of DIR that holds a CMakeLists.txt, in name order.
function(tessavale_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# tessavale_library(NAME [HEADER_ONLY] [SOURCES file...] [HEADERS header...] [PUBLIC dep...]
#                   [PRIVATE dep...]):
# the library of the src/ folder whose CMakeLists.txt calls it. Its sources are the folder's
# .cpp files (a subfolder is a library of its own) unless SOURCES names them or HEADER_ONLY
# says there are none.
#
# Headers are included by their folder under src/ ("core/TString.h", "os/system/Time.h"). Each
# library offers its folder under that name in an include tree of its own (build/include/NAME),
# so a source sees the headers of its own library and of those it links, and nothing else: an
# include across the layering does not compile. HEADERS offers only the headers named, for a
# library that is one part of its folder. Link a library PUBLIC when your headers include its
# headers, PRIVATE when only your sources do.
function(tessavale_library name)
  cmake_parse_arguments(L "HEADER_ONLY" "" "SOURCES;HEADERS;PUBLIC;PRIVATE" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tessavale_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  if(L_HEADERS)
    # Links left from an earlier list would still offer headers no longer named.
    file(GLOB stale_links ${root}/${folder}/*)
    if(stale_links)
      file(REMOVE ${stale_links})
    endif()
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS L_HEADERS)
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()

  if(NOT L_SOURCES AND NOT L_HEADER_ONLY)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT L_HEADER_ONLY)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  endif()
  # The whole engine (tessavale_engine, src/CMakeLists.txt) is every library made here.
  set_property(GLOBAL APPEND PROPERTY tessavale_libraries ${name})
endfunction()

# tessavale_test(NAME SOURCES... [LIBS lib...] [LABELS label...] [TIMEOUT s]): one GoogleTest executable
# of a subsystem, its cases registered with CTest. Tests run from their own folder so that
# fixtures under data/ are found by relative path. The label "threads" puts a suite under
# `make tsan`.
function(tessavale_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock tessavale_test_main)
  # Helpers shared by several suites live in tests/support/.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    TEST_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/golden")
  # Parameterised cases are named by their suites' name generators; CMake would otherwise add
  # gtest's print of each parameter to the CTest name.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    TEST_LIST ${name}_TESTS)
  # Properties whose values are lists do not survive gtest_discover_tests' PROPERTIES (the
  # list is split into separate arguments), so they are set by a script that CTest runs
  # after the discovered tests are defined.
  set(properties_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  # TIMEOUT (seconds) replaces the presets' limit for a suite whose cases run longer.
  set(timeout "")
  if(T_TIMEOUT)
    set(timeout "\n    TIMEOUT ${T_TIMEOUT}")
  endif()
  file(WRITE ${properties_file}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES\n"
    "    ENVIRONMENT \"SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy\"\n"
    "    LABELS \"${T_LABELS}\"${timeout})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties_file})
endfunction()

# tessavale_embed_script(TARGET SYMBOL SOURCE [CHUNKNAME NAME]): compiles the Lua source at
# build time and adds the chunk to the target as the byte array SYMBOL (with SYMBOL##Size).
# The chunk is compiled under NAME when one is given, else under the source's path.
function(tessavale_embed_script target symbol source)
  cmake_parse_arguments(E "" "CHUNKNAME" "" ${ARGN})
  if(E_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tessavale_embed_script(${symbol}): unknown arguments ${E_UNPARSED_ARGUMENTS}")
  endif()
  set(name_option)
  if(E_CHUNKNAME)
    set(name_option -n ${E_CHUNKNAME})
  endif()
  get_filename_component(stem ${source} NAME_WE)
  set(chunk ${CMAKE_CURRENT_BINARY_DIR}/generated/${stem}.luac)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/${symbol}.cpp)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/generated)
  add_custom_command(OUTPUT ${output}
    COMMAND tessavale-luac ${name_option} -o ${chunk} ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${chunk} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    DEPENDS tessavale-luac ${source} ${PROJECT_SOURCE_DIR}/cmake/EmbedBytes.cmake
    COMMENT "Compiling ${stem}.lua into the program"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
