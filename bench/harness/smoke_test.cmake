# Runs quelvoran-bench twice on a small generated file with a stream cache:
# the first run must encode and verify every engine, the second must reuse
# the cached streams. Both must exit 0 and write their CSV and SVG.
# Usage: cmake -DBENCH=... -DWORK_DIR=... -P smoke_test.cmake

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/cache)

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
  foreach(engine Trevalin Morsquet memcpy)
    if(NOT output MATCHES "smoke-input +${engine} ")
      message(FATAL_ERROR "${label} run printed no row for ${engine}")
    endif()
  endforeach()
  if(NOT output MATCHES "lz4, zstd: not built")
    message(FATAL_ERROR "${label} run did not say which engines are missing")
  endif()
  foreach(kind csv svg)
    if(NOT EXISTS ${WORK_DIR}/${label}.${kind})
      message(FATAL_ERROR "${label} run wrote no ${kind}")
    endif()
  endforeach()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run_bench(first)
if(output MATCHES "reused")
  message(FATAL_ERROR "the first run found streams in an empty cache")
endif()
run_bench(second)
string(REGEX MATCHALL "stream reused from the cache" reused "${output}")
list(LENGTH reused reused_count)
if(NOT reused_count EQUAL 2)
  message(FATAL_ERROR "the second run reused ${reused_count} streams, not the two codecs' streams")
endif()
