# Runs one asset's chain of steps again into SCRATCH and compares what it makes with the file
# the build made into BUILT. cmake -DCHAIN=name -DCHAINS=AssetChains.cmake -DBUILT=dir
# -DSCRATCH=dir -P AssetReproducible.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/root ${SCRATCH}/work)

function(tessavale_run)
  set(words)
  foreach(word IN LISTS ARGN)
    string(REPLACE "@ROOT@" "${SCRATCH}/root" word "${word}")
    string(REPLACE "@WORK@" "${SCRATCH}/work" word "${word}")
    list(APPEND words "${word}")
  endforeach()
  execute_process(COMMAND ${words} RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "step failed (${result}): ${words}\n${error}")
  endif()
endfunction()

# Before the steps: the folder each output goes into.
function(tessavale_prepare output)
  get_filename_component(folder ${SCRATCH}/root/${output} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
endfunction()

function(tessavale_compare output)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT}/${output} ${SCRATCH}/root/${output}
    RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${output}: made again from the same sources, the bytes differ")
  endif()
endfunction()

include(${CHAINS})
file(REMOVE_RECURSE ${SCRATCH})
