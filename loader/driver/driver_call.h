// A call of a driver function through the address resolved for it, typed
// as evmdsk54x.h declares it. The one place where 32-bit Windows differs:
// its DLLs come as cdecl or stdcall, which plain names cannot tell apart,
// so every call goes through a thunk that serves both, and a stdcall
// function may be exported under a decorated name.
#pragma once

#include <cstdint>
#include <type_traits>

namespace hostload {

#if defined(_WIN32) && defined(__i386__)
inline constexpr bool HOST_HAS_STDCALL = true;

// driver_call_i686.S: calls `function` with `count` 32-bit arguments and
// restores the stack pointer afterwards, so that a cdecl function (which
// leaves its arguments on the stack) and a stdcall one (which pops them)
// return alike.
extern "C" std::uint32_t dsk_call_driver_function(const void* function, const std::uint32_t* arguments,
                                                  std::uint32_t count);

// One argument as it lies on the stack: every one takes 32 bits.
template <typename Argument> std::uint32_t stackWord(Argument argument) {
    if constexpr (std::is_pointer_v<Argument>)
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument));
    else
        return static_cast<std::uint32_t>(argument);
}

template <typename Function, typename... Arguments>
auto callDriverFunction(void* address, Arguments... arguments) {
    using Result = std::invoke_result_t<Function, Arguments...>;
    const std::uint32_t words[] = {stackWord(arguments)...};
    return static_cast<Result>(dsk_call_driver_function(address, words, sizeof...(Arguments)));
}
#else
inline constexpr bool HOST_HAS_STDCALL = false;

template <typename Function, typename... Arguments>
auto callDriverFunction(void* address, Arguments... arguments) {
    return reinterpret_cast<Function>(address)(arguments...);
}
#endif

} // namespace hostload
