# 32-bit x86 build with the host's g++ and -m32 (Debian's lib32stdc++-12-dev, lib32gcc-12-dev and
# libc6-dev-i386); the programs run natively. The kernel's asm/ headers, which serve both word
# sizes, are searched last in the 64-bit multiarch folder, where g++-multilib would link them from
# (it cannot be installed beside the s390x cross compiler).
#
# SPDX-License-Identifier: MIT
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -idirafter /usr/include/x86_64-linux-gnu")
set(CMAKE_CXX_FLAGS_INIT "-m32 -idirafter /usr/include/x86_64-linux-gnu")
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(FIND_LIBRARY_USE_LIB32_PATHS ON)
