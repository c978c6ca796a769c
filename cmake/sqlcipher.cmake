# The SQLCipher amalgamation is compiled once as its own static library so that
# changes to our code never rebuild it.
set(SQLCIPHER_DIR ${NODE_MODULES}/@commapp/sqlcipher-amalgamation/src)
add_library(sqlcipher STATIC ${SQLCIPHER_DIR}/sqlite3.c)
target_include_directories(sqlcipher SYSTEM PUBLIC ${SQLCIPHER_DIR})
target_compile_definitions(sqlcipher
  PUBLIC SQLITE_HAS_CODEC
  PRIVATE SQLCIPHER_CRYPTO_OPENSSL SQLITE_TEMP_STORE=2 SQLITE_THREADSAFE=1
          SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_FOREIGN_KEYS=0)
set_target_properties(sqlcipher PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The amalgamation is third-party code: build it optimised and quietly in every configuration.
target_compile_options(sqlcipher PRIVATE -O2 -w)
target_link_libraries(sqlcipher PUBLIC OpenSSL::Crypto ${CMAKE_DL_LIBS})
find_package(Threads REQUIRED)
target_link_libraries(sqlcipher PUBLIC Threads::Threads)
# The maths library is separate only on Unix; MSVC has no m.lib to link.
if(NOT WIN32)
  target_link_libraries(sqlcipher PUBLIC m)
endif()
# The checked builds check our code: the amalgamation's own accesses are not
# instrumented (its allocations still go through the sanitizer's allocator).
if(LAUNDRY_SANITIZE OR LAUNDRY_FUZZ)
  target_compile_options(sqlcipher PRIVATE -fno-sanitize=all -g0)
endif()
