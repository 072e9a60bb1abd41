// A visitor made of several lambdas, one per alternative of a std::variant.
#pragma once

template <typename... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Deduced without aggregate deduction, which clang 14 lacks.
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;
