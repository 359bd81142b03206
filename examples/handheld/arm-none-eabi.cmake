# A toolchain file for the handheld's 32-bit ARM processor with the bare-metal
# cross compiler (Debian: gcc-arm-none-eabi, libnewlib-arm-none-eabi):
#
#   cmake -S examples/handheld -B build/handheld \
#         -DCMAKE_TOOLCHAIN_FILE=$PWD/examples/handheld/arm-none-eabi.cmake \
#         -DCMAKE_PREFIX_PATH=<Tarn's install prefix>
#
# Programs run from ROM with no operating system: the test programs CMake
# builds while configuring are made static libraries, which need no start-up
# code or linker script.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
find_program(CMAKE_OBJCOPY arm-none-eabi-objcopy)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The processor runs Thumb code fastest from the ROM's 16-bit bus; the start-up
# code switches from ARM to Thumb, hence interworking.
set(CMAKE_C_FLAGS_INIT "-mcpu=arm7tdmi -mthumb -mthumb-interwork")
set(CMAKE_ASM_FLAGS_INIT "-mcpu=arm7tdmi -mthumb-interwork")

# Libraries and headers only from the cross compiler's own root; programs
# (tarn among them) from the build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
