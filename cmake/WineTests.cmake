# The tests of a Windows cross build run under wine: ctest, and gtest_discover_tests listing a
# binary's cases, start each .exe through cmake/wine-run.sh, with a wine prefix of this build
# folder's own and WINEPATH naming the folders of the DLLs the programs load.
find_program(ZELTAK_WINE wine)
if(NOT ZELTAK_WINE)
    message(FATAL_ERROR "The tests of a Windows build run under wine, which is not installed "
        "(scripts/ensure-packages.sh windows installs it), or -DZELTAK_BUILD_TESTS=OFF")
endif()

# The compiler's own runtime (libstdc++, libgcc) and the threads library beside the mingw
# headers' libraries, wherever this mingw-w64 keeps them.
set(ZELTAK_WINE_DLL_DIRS)
foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    get_filename_component(dir ${found} DIRECTORY)
    get_filename_component(dir ${dir} REALPATH)
    list(APPEND ZELTAK_WINE_DLL_DIRS ${dir})
endforeach()
if(TARGET Qt6::Core)
    get_target_property(qtCore Qt6::Core IMPORTED_LOCATION_RELEASE)
    if(NOT qtCore)
        get_target_property(qtCore Qt6::Core IMPORTED_LOCATION)
    endif()
    get_filename_component(dir ${qtCore} DIRECTORY)
    list(PREPEND ZELTAK_WINE_DLL_DIRS ${dir})
endif()
list(REMOVE_DUPLICATES ZELTAK_WINE_DLL_DIRS)
string(REPLACE ";" ":" dllPath "${ZELTAK_WINE_DLL_DIRS}")

set(ZELTAK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(ZELTAK_WINE_RUN ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELTAK_WINE_RUN} ${ZELTAK_WINE_PREFIX} ${dllPath})
