# Writes OUTPUT, a header that defines VECSUM_SOURCE as the output of
# `git describe --always --dirty` for SOURCE_DIR, or "unknown" where SOURCE_DIR
# is not the top of a git checkout (a source archive, say) or GIT is not there.
# The file is left alone when its contents would not change, so that only a
# new version compiles anything again.
set(version "unknown")
if(GIT)
  execute_process(COMMAND "${GIT}" rev-parse --show-toplevel
                  WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    get_filename_component(top "${top}" REALPATH)
    get_filename_component(source "${SOURCE_DIR}" REALPATH)
    if(top STREQUAL source)
      execute_process(COMMAND "${GIT}" describe --always --dirty
                      WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE status
                      OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(status EQUAL 0 AND described MATCHES "^[A-Za-z0-9._+/-]+$")
        set(version "${described}")
      endif()
    endif()
  endif()
endif()
set(text "#define VECSUM_SOURCE \"${version}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
