# The build machine's own kelb (Linux x86-64), built from this tree by the
# machine's compiler, for a build whose kelb is for another system or
# processor and whose tests compare it with that one: kelb.exe's and those
# of the other Linux processors.
#   kelb_add_native_kelb(<target> <binary dir>)
# adds the ExternalProject <target>, outside the default build, whose kelb is
# <binary dir>/src/kelb. It takes the job count of the build that runs it,
# with ExternalProject's own build command: under the same Makefile
# generator a recursive make, which shares that make's job server, else
# cmake --build, which takes CMAKE_BUILD_PARALLEL_LEVEL.
include(ExternalProject)
function(kelb_add_native_kelb target binary_dir)
  ExternalProject_Add(${target}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binary_dir}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DKELB_WERROR=${KELB_WERROR}
    BUILD_BYPRODUCTS ${binary_dir}/src/kelb
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    EXCLUDE_FROM_ALL ON)
endfunction()
