# The compiler cache, when ccache is installed. It must hit when the same sources are built in
# another checkout or build folder (CI builds a fresh clone of the commit a session has just
# built): paths under the source root are hashed relative to it, the build folder is not hashed,
# and debug information names the source root ".".
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(_rhv_ccache ${CMAKE_COMMAND} -E env
      CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
      CCACHE_NOHASHDIR=1
      # A fresh clone's headers are all new; their contents, not their times, decide a hit.
      CCACHE_SLOPPINESS=include_file_ctime,include_file_mtime,pch_defines,time_macros
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_rhv_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_rhv_ccache})
  add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
endif()
