// The compiler's 128-bit integers. The extended arithmetic, the number text
// and the number reader are written with them (exact products of two 64-bit
// words, keys of two joined fields), so the tool needs a compiler that has
// them: GCC and Clang do on every 64-bit target.
#pragma once

#if !defined(__SIZEOF_INT128__)
#error \
    "tilekml needs the compiler's 128-bit integer type (unsigned __int128), as GCC and Clang have it on 64-bit targets"
#endif

namespace tilekml {

__extension__ using Uint128 = unsigned __int128;
__extension__ using Int128 = __int128;

}  // namespace tilekml
