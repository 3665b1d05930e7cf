# Runs one corpus program and compares what it did with what it should do.
#   cmake -DLUA=... -DLUAC=... -DCASE=name -DCORPUS=dir -DWORK=dir -DMODE=source|chunk -P run_case.cmake
# The program runs from the corpus folder so that its messages name it by its short name.
# MODE=chunk first compiles it with LUAC and runs the binary chunk instead. <name>.expected
# holds the standard output; <name>.error, when present, the message the run must fail with
# (without the program's name in front); without it the run must succeed and print no error.
# <name>.args, when present, holds the program's command-line arguments.
foreach(var LUA LUAC CASE CORPUS WORK MODE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_case.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${CORPUS}/${CASE}.expected" expected_out)
set(expected_error "")
set(expect_failure FALSE)
if(EXISTS "${CORPUS}/${CASE}.error")
  file(READ "${CORPUS}/${CASE}.error" expected_error)
  set(expect_failure TRUE)
endif()

set(arguments "")
if(EXISTS "${CORPUS}/${CASE}.args")
  file(READ "${CORPUS}/${CASE}.args" arguments)
  string(STRIP "${arguments}" arguments)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
endif()

file(MAKE_DIRECTORY "${WORK}")
set(program "${CASE}.lua")
if(MODE STREQUAL "chunk")
  set(program "${WORK}/${CASE}.luac")
  execute_process(COMMAND "${LUAC}" -o "${program}" "${CASE}.lua"
    WORKING_DIRECTORY "${CORPUS}"
    RESULT_VARIABLE compile_status OUTPUT_VARIABLE compile_out ERROR_VARIABLE compile_error)
  if(NOT compile_status EQUAL 0)
    # A program that must fail to compile is checked against the compiler's message.
    string(REGEX REPLACE "^[^:]*luac: " "" compile_error "${compile_error}")
    if(expect_failure AND expected_out STREQUAL "" AND compile_error STREQUAL expected_error)
      return()
    endif()
    message(FATAL_ERROR "compiling ${CASE}.lua failed (${compile_status}):\n${compile_error}")
  endif()
endif()

execute_process(COMMAND "${LUA}" "${program}" ${arguments}
  WORKING_DIRECTORY "${CORPUS}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE error)
string(REGEX REPLACE "^[^:]*lua: " "" error "${error}")

set(problems "")
if(NOT out STREQUAL expected_out)
  file(WRITE "${WORK}/${CASE}.${MODE}.actual" "${out}")
  string(APPEND problems "standard output differs from ${CASE}.expected "
         "(written to ${WORK}/${CASE}.${MODE}.actual)\n")
endif()
if(expect_failure)
  if(NOT status EQUAL 1)
    string(APPEND problems "exit status ${status}, expected 1\n")
  endif()
  if(NOT error STREQUAL expected_error)
    string(APPEND problems "error output\n  ${error}\nexpected\n  ${expected_error}\n")
  endif()
else()
  if(NOT status EQUAL 0)
    string(APPEND problems "exit status ${status}, expected 0\n")
  endif()
  if(NOT error STREQUAL "")
    string(APPEND problems "unexpected error output:\n${error}\n")
  endif()
endif()
if(problems)
  message(FATAL_ERROR "${CASE} (${MODE}):\n${problems}")
endif()
