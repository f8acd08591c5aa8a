# Links libatomic only where the compiler needs it for the atomics a target uses. g++ on
# x86-64 handles every atomic our code instantiates inline, so normally nothing is added.
include(CheckCXXSourceCompiles)

set(_atomic_probe "
#include <atomic>
#include <cstdint>
struct Pair { std::int64_t a; std::int64_t b; };
int main() {
    std::atomic<std::int64_t> x{0}; x.fetch_add(1);
    std::atomic<double> d{0.0}; d.store(1.0);
    std::atomic<bool> b{false}; b.exchange(true);
    return static_cast<int>(x.load() + (b.load() ? 1 : 0));
}")

check_cxx_source_compiles("${_atomic_probe}" TUNEHIVE_ATOMICS_WITHOUT_LIB)
if(NOT TUNEHIVE_ATOMICS_WITHOUT_LIB)
    set(CMAKE_REQUIRED_LIBRARIES atomic)
    check_cxx_source_compiles("${_atomic_probe}" TUNEHIVE_ATOMICS_WITH_LIB)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(NOT TUNEHIVE_ATOMICS_WITH_LIB)
        message(FATAL_ERROR "std::atomic does not link, with or without libatomic")
    endif()
endif()

function(tunehive_link_atomics_if_needed target)
    if(NOT TUNEHIVE_ATOMICS_WITHOUT_LIB)
        target_link_libraries(${target} PUBLIC atomic)
    endif()
endfunction()
