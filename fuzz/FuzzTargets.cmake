# The fuzz targets, shared by the libFuzzer build (fuzz/CMakeLists.txt) and
# the replay of the saved inputs in the test build (fuzz/replay/): every
# Fuzz*.cpp of this folder is one target, named after the file, and each has
# its saved inputs in corpus/<target>/.
file(GLOB QS_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Fuzz*.cpp)
set(QS_FUZZ_CORPUS_DIR ${CMAKE_CURRENT_LIST_DIR}/corpus)

# Sources from outside the core library that a target needs: the download
# center's index reader sits beside the windows but uses no Qt.
set(QS_FUZZ_EXTRA_FuzzServerIndex ${CMAKE_SOURCE_DIR}/app/DownloadCenter.cpp)

# Makes `program` from the target's source, `main_source` (empty for
# libFuzzer's own main) and the target's extra sources.
function(qs_fuzz_program program source main_source)
  get_filename_component(target ${source} NAME_WE)
  add_executable(${program} ${source} ${main_source} ${QS_FUZZ_EXTRA_${target}})
  target_include_directories(${program} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${program} PRIVATE qscore)
endfunction()
