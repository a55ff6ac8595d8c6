# Runs quelvoran-bench on a small generated file with a stream cache: the
# first run must encode and verify every engine, the second must reuse the
# cached streams; both exit 0 and write their CSV and SVG. Then a damaged
# cached stream must fail its round trip, a cache that cannot be a folder
# must be refused in one line before any work, at the damaged byte, and an encode
# deadline too short for any encode must skip the codecs, not hang.
# Every peer row the build linked (PEER_ENGINES, a list such as "lz4 1")
# takes part in all of this too.
# Usage: cmake -DBENCH=... -DWORK_DIR=... [-DPEER_ENGINES=...] -P smoke_test.cmake

file(REMOVE_RECURSE ${WORK_DIR})
# The cache folder is left for the first run to create.
file(MAKE_DIRECTORY ${WORK_DIR})

# Repeated phrases with a changing counter: matches near and far, and
# literal runs between them; over 64 KiB so the progress lines appear.
set(text "")
foreach(i RANGE 1 1200)
  string(APPEND text "line ${i}: the quick brown fox jumps over the lazy dog ${i}${i}\n")
endforeach()
file(WRITE ${WORK_DIR}/smoke-input ${text})

function(run_bench label)
  execute_process(
    COMMAND ${BENCH} --min-seconds 0.01 --runs 2 --cache ${WORK_DIR}/cache
            --csv ${WORK_DIR}/${label}.csv --svg ${WORK_DIR}/${label}.svg ${WORK_DIR}/smoke-input
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE commentary)
  message("${output}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${label} run exited with ${status}:\n${commentary}")
  endif()
  foreach(engine Trevalin Morsquet "Trevalin api" "Morsquet api" memcpy ${PEER_ENGINES})
    if(NOT output MATCHES "smoke-input +${engine} +[0-9]")
      message(FATAL_ERROR "${label} run printed no measured row for ${engine}")
    endif()
  endforeach()
  # The header names the peers this build lacks, and only those.
  foreach(library lz4 zstd)
    set(expected_missing TRUE)
    foreach(engine ${PEER_ENGINES})
      if(engine MATCHES "^${library}")
        set(expected_missing FALSE)
      endif()
    endforeach()
    string(REGEX MATCH "\n([a-z0-9, ]*): not built" missing_line "${output}")
    set(missing_names "${CMAKE_MATCH_1}")
    if(expected_missing AND NOT missing_names MATCHES "${library}")
      message(FATAL_ERROR "${label} run did not say that ${library} is not built")
    elseif(NOT expected_missing AND missing_names MATCHES "${library}")
      message(FATAL_ERROR "${label} run says ${library} is not built, but it is linked")
    endif()
  endforeach()
  foreach(kind csv svg)
    if(NOT EXISTS ${WORK_DIR}/${label}.${kind})
      message(FATAL_ERROR "${label} run wrote no ${kind}")
    endif()
  endforeach()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# The public API's rows come after their codec's and share its stream, so
# they reuse it even in the first run.
run_bench(first)
if(output MATCHES "(Trevalin|Morsquet) +[0-9][^\n]*reused")
  message(FATAL_ERROR "the first run found streams in an empty cache")
endif()
foreach(engine "Trevalin api" "Morsquet api")
  if(NOT output MATCHES "smoke-input +${engine} [^\n]*stream reused from the cache")
    message(FATAL_ERROR "the first run did not give ${engine} its codec's stream")
  endif()
endforeach()
run_bench(second)
string(REGEX MATCHALL "stream reused from the cache" reused "${output}")
list(LENGTH reused reused_count)
list(LENGTH PEER_ENGINES peer_count)
# Each codec's stream serves its own row and its public API's row.
math(EXPR cached_count "4 + ${peer_count}")
if(NOT reused_count EQUAL cached_count)
  message(FATAL_ERROR "the second run reused ${reused_count} streams, not the ${cached_count} rows' streams")
endif()

# The input opens with "line 1: ", so the first literal run holds input
# byte 4, a space, at stream byte 5; a Z there must show up as a difference
# at input offset 4.
file(GLOB morsquet_stream ${WORK_DIR}/cache/*.morsquet.Quelvoran)
execute_process(COMMAND sh -c "printf Z | dd of='${morsquet_stream}' bs=1 seek=5 conv=notrunc status=none"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not damage ${morsquet_stream}")
endif()
execute_process(
  COMMAND ${BENCH} --min-seconds 0.01 --runs 1 --engines morsquet --cache ${WORK_DIR}/cache --no-encode
          ${WORK_DIR}/smoke-input
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE commentary)
message("${output}")
if(NOT status EQUAL 13 OR NOT output MATCHES "round trip differs at offset 4 ")
  message(FATAL_ERROR "a damaged stream gave status ${status} and no difference at offset 4")
endif()

execute_process(
  COMMAND ${BENCH} --min-seconds 0.01 --runs 1 --max-encode-seconds 0.000001 ${WORK_DIR}/smoke-input
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE commentary)
message("${output}")
if(NOT status EQUAL 0 OR NOT output MATCHES "Trevalin +73479 +- [- ]*encode stopped"
   OR NOT output MATCHES "Morsquet +73479 +- [- ]*encode stopped")
  message(FATAL_ERROR "an encode deadline of a microsecond gave status ${status}")
endif()

# A cache below a regular file cannot be made: one line, status 13, no rows.
execute_process(
  COMMAND ${BENCH} --min-seconds 0.01 --runs 1 --cache ${WORK_DIR}/smoke-input/cache ${WORK_DIR}/smoke-input
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE commentary)
if(NOT status EQUAL 13 OR NOT output STREQUAL "Quelvoran: Can't create '${WORK_DIR}/smoke-input/cache' folder.\n")
  message(FATAL_ERROR "an impossible cache gave status ${status} and:\n${output}")
endif()
