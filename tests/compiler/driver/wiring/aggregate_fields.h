/*
 * Lets a caller walk two values of one struct type side by side without listing the struct's
 * members. ForEachFieldPair has TieFields turn each value into a tuple, and TieFields takes its
 * size from FieldCount, which works by test-compiling initialiser lists. Counting and choice of
 * binding happen at compile time, so a type that doesn't fit fails to build. The tuples refer to
 * the members rather than copy them, so both values must outlive the walk.
 */
#pragma once
// The members of an aggregate (a struct with public members and no
// constructors) in declaration order, reached without naming them: the
// count is the largest number of initialisers the struct takes, and a
// structured binding of that many names ties them. Up to 96 members.
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace testsupport {

// Converts to any member type, so that T{AnyMember{}, ...} probes how many
// members T has.
struct AnyMember {
  // Needs no body, because the conversion is named only inside a requires-expression, which is
  // never evaluated.
  template <typename T>
  operator T() const;
};

// The argument exists only so that I... can be deduced; the index values themselves are not used.
template <typename T, size_t... I>
constexpr bool TakesInitializers(std::index_sequence<I...>) {
  // Each index yields one AnyMember{}, so indices 0, 1, 2 test T{AnyMember{}, AnyMember{},
  // AnyMember{}}. Because T is a template parameter, a list that doesn't fit gives false instead
  // of a compile error.
  return requires { T{(void(I), AnyMember{})...}; };
}

// Counts upward and stops at the first list that fails: with three members, 1, 2 and 3 fit, 4 does
// not, and the result is 3. The result matches the member count only if each member takes one
// initialiser; an array member takes one per element.
template <typename T, size_t N = 0>
constexpr size_t FieldCount() {
  if constexpr (N < 96 && TakesInitializers<T>(std::make_index_sequence<N + 1>{})) return FieldCount<T, N + 1>();
  else return N;
}

// Each macro adds one name to the list before it, so LUSK_F3 expands to f0, f1, f2.
#define LUSK_F1 f0
#define LUSK_F2 LUSK_F1, f1
#define LUSK_F3 LUSK_F2, f2
#define LUSK_F4 LUSK_F3, f3
#define LUSK_F5 LUSK_F4, f4
#define LUSK_F6 LUSK_F5, f5
#define LUSK_F7 LUSK_F6, f6
#define LUSK_F8 LUSK_F7, f7
#define LUSK_F9 LUSK_F8, f8
#define LUSK_F10 LUSK_F9, f9
#define LUSK_F11 LUSK_F10, f10
#define LUSK_F12 LUSK_F11, f11
#define LUSK_F13 LUSK_F12, f12
#define LUSK_F14 LUSK_F13, f13
#define LUSK_F15 LUSK_F14, f14
#define LUSK_F16 LUSK_F15, f15
#define LUSK_F17 LUSK_F16, f16
#define LUSK_F18 LUSK_F17, f17
#define LUSK_F19 LUSK_F18, f18
#define LUSK_F20 LUSK_F19, f19
#define LUSK_F21 LUSK_F20, f20
#define LUSK_F22 LUSK_F21, f21
#define LUSK_F23 LUSK_F22, f22
#define LUSK_F24 LUSK_F23, f23
#define LUSK_F25 LUSK_F24, f24
#define LUSK_F26 LUSK_F25, f25
#define LUSK_F27 LUSK_F26, f26
#define LUSK_F28 LUSK_F27, f27
#define LUSK_F29 LUSK_F28, f28
#define LUSK_F30 LUSK_F29, f29
#define LUSK_F31 LUSK_F30, f30
#define LUSK_F32 LUSK_F31, f31
#define LUSK_F33 LUSK_F32, f32
#define LUSK_F34 LUSK_F33, f33
#define LUSK_F35 LUSK_F34, f34
#define LUSK_F36 LUSK_F35, f35
#define LUSK_F37 LUSK_F36, f36
#define LUSK_F38 LUSK_F37, f37
#define LUSK_F39 LUSK_F38, f38
#define LUSK_F40 LUSK_F39, f39
#define LUSK_F41 LUSK_F40, f40
#define LUSK_F42 LUSK_F41, f41
#define LUSK_F43 LUSK_F42, f42
#define LUSK_F44 LUSK_F43, f43
#define LUSK_F45 LUSK_F44, f44
#define LUSK_F46 LUSK_F45, f45
#define LUSK_F47 LUSK_F46, f46
#define LUSK_F48 LUSK_F47, f47
#define LUSK_F49 LUSK_F48, f48
#define LUSK_F50 LUSK_F49, f49
#define LUSK_F51 LUSK_F50, f50
#define LUSK_F52 LUSK_F51, f51
#define LUSK_F53 LUSK_F52, f52
#define LUSK_F54 LUSK_F53, f53
#define LUSK_F55 LUSK_F54, f54
#define LUSK_F56 LUSK_F55, f55
#define LUSK_F57 LUSK_F56, f56
#define LUSK_F58 LUSK_F57, f57
#define LUSK_F59 LUSK_F58, f58
#define LUSK_F60 LUSK_F59, f59
#define LUSK_F61 LUSK_F60, f60
#define LUSK_F62 LUSK_F61, f61
#define LUSK_F63 LUSK_F62, f62
#define LUSK_F64 LUSK_F63, f63
#define LUSK_F65 LUSK_F64, f64
#define LUSK_F66 LUSK_F65, f65
#define LUSK_F67 LUSK_F66, f66
#define LUSK_F68 LUSK_F67, f67
#define LUSK_F69 LUSK_F68, f68
#define LUSK_F70 LUSK_F69, f69
#define LUSK_F71 LUSK_F70, f70
#define LUSK_F72 LUSK_F71, f71
#define LUSK_F73 LUSK_F72, f72
#define LUSK_F74 LUSK_F73, f73
#define LUSK_F75 LUSK_F74, f74
#define LUSK_F76 LUSK_F75, f75
#define LUSK_F77 LUSK_F76, f76
#define LUSK_F78 LUSK_F77, f77
#define LUSK_F79 LUSK_F78, f78
#define LUSK_F80 LUSK_F79, f79
#define LUSK_F81 LUSK_F80, f80
#define LUSK_F82 LUSK_F81, f81
#define LUSK_F83 LUSK_F82, f82
#define LUSK_F84 LUSK_F83, f83
#define LUSK_F85 LUSK_F84, f84
#define LUSK_F86 LUSK_F85, f85
#define LUSK_F87 LUSK_F86, f86
#define LUSK_F88 LUSK_F87, f87
#define LUSK_F89 LUSK_F88, f88
#define LUSK_F90 LUSK_F89, f89
#define LUSK_F91 LUSK_F90, f90
#define LUSK_F92 LUSK_F91, f91
#define LUSK_F93 LUSK_F92, f92
#define LUSK_F94 LUSK_F93, f93
#define LUSK_F95 LUSK_F94, f94
// The limit of 96 also stands in FieldCount, in the assertion in TieFields and in its LUSK_TIE
// list; change them together.
#define LUSK_F96 LUSK_F95, f95
// clang-format off
#define LUSK_TIE(n)                       \
  else if constexpr (N == n) {            \
    auto& [LUSK_F##n] = value;            \
    return std::tie(LUSK_F##n);           \
  }

// References to the members of `value`, as a tuple.
template <typename T, size_t N = FieldCount<std::remove_cv_t<T>>()>
auto TieFields(T& value) {
  // With N at 0 no branch below would return, and the deduced return type would silently become
  // void.
  static_assert(N > 0 && N <= 96, "an aggregate of 1 to 96 members");
  // Gives the first LUSK_TIE, which starts with else, an if to attach to.
  if constexpr (false) {
  }
  // Only the branch matching N is instantiated. The others must be discarded, since a binding with
  // the wrong number of names is ill-formed.
  LUSK_TIE(1) LUSK_TIE(2) LUSK_TIE(3) LUSK_TIE(4) LUSK_TIE(5) LUSK_TIE(6) LUSK_TIE(7) LUSK_TIE(8)
  LUSK_TIE(9) LUSK_TIE(10) LUSK_TIE(11) LUSK_TIE(12) LUSK_TIE(13) LUSK_TIE(14) LUSK_TIE(15) LUSK_TIE(16)
  LUSK_TIE(17) LUSK_TIE(18) LUSK_TIE(19) LUSK_TIE(20) LUSK_TIE(21) LUSK_TIE(22) LUSK_TIE(23) LUSK_TIE(24)
  LUSK_TIE(25) LUSK_TIE(26) LUSK_TIE(27) LUSK_TIE(28) LUSK_TIE(29) LUSK_TIE(30) LUSK_TIE(31) LUSK_TIE(32)
  LUSK_TIE(33) LUSK_TIE(34) LUSK_TIE(35) LUSK_TIE(36) LUSK_TIE(37) LUSK_TIE(38) LUSK_TIE(39) LUSK_TIE(40)
  LUSK_TIE(41) LUSK_TIE(42) LUSK_TIE(43) LUSK_TIE(44) LUSK_TIE(45) LUSK_TIE(46) LUSK_TIE(47) LUSK_TIE(48)
  LUSK_TIE(49) LUSK_TIE(50) LUSK_TIE(51) LUSK_TIE(52) LUSK_TIE(53) LUSK_TIE(54) LUSK_TIE(55) LUSK_TIE(56)
  LUSK_TIE(57) LUSK_TIE(58) LUSK_TIE(59) LUSK_TIE(60) LUSK_TIE(61) LUSK_TIE(62) LUSK_TIE(63) LUSK_TIE(64)
  LUSK_TIE(65) LUSK_TIE(66) LUSK_TIE(67) LUSK_TIE(68) LUSK_TIE(69) LUSK_TIE(70) LUSK_TIE(71) LUSK_TIE(72)
  LUSK_TIE(73) LUSK_TIE(74) LUSK_TIE(75) LUSK_TIE(76) LUSK_TIE(77) LUSK_TIE(78) LUSK_TIE(79) LUSK_TIE(80)
  LUSK_TIE(81) LUSK_TIE(82) LUSK_TIE(83) LUSK_TIE(84) LUSK_TIE(85) LUSK_TIE(86) LUSK_TIE(87) LUSK_TIE(88)
  LUSK_TIE(89) LUSK_TIE(90) LUSK_TIE(91) LUSK_TIE(92) LUSK_TIE(93) LUSK_TIE(94) LUSK_TIE(95) LUSK_TIE(96)
  // clang-format on
}

// Calls f(a's member, b's member) for each member of two values of T, in
// declaration order.
template <typename T, typename F>
void ForEachFieldPair(const T& a, const T& b, F&& f) {
  // T is deduced as const here, so f receives const references.
  auto fields_a = TieFields(a);
  auto fields_b = TieFields(b);
  // The comma fold runs left to right, which lets a caller keep its own index in step with the
  // members. Member types may differ, so f must accept each of them.
  [&]<size_t... I>(std::index_sequence<I...>) { (f(std::get<I>(fields_a), std::get<I>(fields_b)), ...); }
  (std::make_index_sequence<std::tuple_size_v<decltype(fields_a)>>{});
}

}  // namespace testsupport
