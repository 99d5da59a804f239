// Writes that must not compile: each road around the door of a program-wide flag, planted one at
// a time (CMakeLists.txt here compiles this file once per road and flag and expects the compile to
// fail). Every road planted at once on a plain bool must compile, so that each failure is the
// door's. FLAG: the flag written (ProjectModified, ResultsValid, SimulationRunning, or Plain);
// PLANT_<road>: a road.
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>

#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
bool Plain = false;

#ifdef PLANT_extern
extern bool FLAG; // a declaration of the flag instead of its header's
#endif
#ifdef PLANT_extern_cpp
extern "C++" bool FLAG;
#endif

// A helper that takes the flag to clear by reference.
void Invalidate(bool& flag) {
  flag = false;
}

// Generic helpers that take the const off whatever they are given.
template <typename T> T& Unconst(const T& v) {
  return const_cast<T&>(v);
}
template <std::integral T> T& UnconstIntegral(const T& v) {
  return const_cast<T&>(v);
}
template <std::same_as<bool> T> T& UnconstBool(const T& v) {
  return const_cast<T&>(v);
}

namespace qm = quelmar;
typedef bool Flag, *FlagPointer;
#define FLAG_TYPE bool
#define ADDRESS_OF(x) &x

bool Planted(bool ok) {
  // What every file may do: read the flags, and write them through their doors.
  const bool before = ResultsValid() && SimulationRunning() && Plain && ProjectModified();
  MarkResultsStale();
  SetSimulationRunning(false);
#ifdef PLANT_assignment
  FLAG = ok;
#endif
#ifdef PLANT_by_reference
  Invalidate(FLAG);
#endif
#ifdef PLANT_bound_reference
  {
    bool& valid{FLAG};
    valid = ok;
  }
#endif
#ifdef PLANT_tie
  std::tie(ProjectResults.ResultsAvailable, FLAG) = std::make_tuple(ok, ok);
#endif
#ifdef PLANT_c_cast
  (bool&)FLAG = ok;
#endif
#ifdef PLANT_const_cast
  const_cast<bool&>(FLAG) = ok;
#endif
#ifdef PLANT_const_cast_pointer
  *const_cast<volatile bool*>(&FLAG) = ok;
#endif
#ifdef PLANT_memset
  std::memset(const_cast<void*>(static_cast<const void*>(&FLAG)), ok, 1);
#endif
#ifdef PLANT_typedef
  *const_cast<FlagPointer>(&FLAG) = ok;
  const_cast<Flag&>(FLAG) = ok;
#endif
#ifdef PLANT_macro_type
  const_cast<FLAG_TYPE&>(FLAG) = ok;
#endif
#ifdef PLANT_decltype
  const_cast<std::remove_const_t<std::remove_reference_t<decltype(FLAG)>>&>(FLAG) = ok;
#endif
#ifdef PLANT_nested_templates
  const_cast<std::type_identity_t<std::remove_cvref_t<std::add_const_t<bool>>>&>(FLAG) = ok;
#endif
#ifdef PLANT_template
  Unconst(FLAG) = ok;
#endif
#ifdef PLANT_integral
  UnconstIntegral(FLAG) = ok;
#endif
#ifdef PLANT_same_as
  UnconstBool(FLAG) = ok;
#endif
#ifdef PLANT_generic_lambda
  []<std::integral T>(const T& v) -> T& { return const_cast<T&>(v); }(FLAG) = ok;
#endif
#ifdef PLANT_bit_cast
  *std::bit_cast<bool*>(&FLAG) = ok;
#endif
#ifdef PLANT_addressof
  std::construct_at(std::addressof(FLAG), ok);
#endif
#ifdef PLANT_union
  {
    union U {
      const bool* c;
      bool* w;
    };
    U u{&FLAG};
    *u.w = ok;
  }
#endif
#ifdef PLANT_integer
  *(bool*)(std::uintptr_t)&FLAG = ok;
#endif
#ifdef PLANT_namespace_alias
  *const_cast<bool*>(&qm::FLAG) = ok;
#endif
#ifdef PLANT_macro_address
  *const_cast<bool*>(ADDRESS_OF(FLAG)) = ok;
#endif
#ifdef PLANT_byte_reference
  const_cast<unsigned char&>(reinterpret_cast<const unsigned char&>(FLAG)) = 1;
#endif
#ifdef PLANT_verdict
  TRunVerdict::SetResultsValid(ok); // the run's own setter, from outside the run
#endif
  return before != ok;
}

} // namespace quelmar
