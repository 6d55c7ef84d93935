#pragma once
// Named operations that UI controls and scripts invoke: "GameManager.StartNewGame",
// "UIManager.OpenUI" with a node path, "GameManager.SelectLevel" with a level name.
// Arguments arrive as JSON values (string, integer, number, boolean) and are converted to the
// operation's parameter types; an operation that returns a Routine has it started on its owner.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace engine {

struct BindingResult {
  bool ok = false;
  std::string error;        // why the call did not happen
  RoutineHandle routine;    // when the operation returned a routine
  bool threw = false;       // the operation itself threw; already reported as an exception
};

// Thrown by an operation that refuses its arguments (a screen path that names no screen): the
// caller gets a bad call, as for a wrong argument count, and the log no fault.
struct BadCall : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Bindings {
 public:
  using Invoker = std::function<BindingResult(const std::vector<nlohmann::json>& args)>;

  // A free function or lambda; `owner`, when given, starts returned routines and must be alive.
  template <class R, class... A>
  void Add(const std::string& name, std::function<R(A...)> fn, Component* owner = nullptr) {
    Ref<Component> ownerRef(owner);
    const bool hasOwner = owner != nullptr;
    AddRaw(name, sizeof...(A), [fn = std::move(fn), ownerRef, hasOwner, name](const std::vector<nlohmann::json>& args) {
      if (hasOwner && !ownerRef) return BindingResult{false, name + ": its owner is gone", {}};
      return Invoke<R, A...>(fn, args, ownerRef.get(), name, std::index_sequence_for<A...>{});
    });
  }
  // A member function of a component: Add("GameManager.SelectLevel", this, &GameManager::SelectLevel).
  template <class C, class R, class... A>
  void Add(const std::string& name, C* owner, R (C::*method)(A...)) {
    Ref<Component> ref(owner);
    Add<R, std::decay_t<A>...>(name, std::function<R(std::decay_t<A>...)>([ref, method](std::decay_t<A>... a) -> R {
      return (static_cast<C*>(ref.get())->*method)(a...);
    }), owner);
  }
  void AddRaw(const std::string& name, size_t arity, Invoker invoker);
  void Remove(const std::string& name);
  // Removes every binding whose name starts with "Prefix." (a manager's operations).
  void RemovePrefix(const std::string& prefix);

  // A missing name, a wrong argument or a BadCall is a bad call: ok false and an error. Anything
  // else the operation throws is a fault: reported once through Log::UnhandledException, then
  // returned with `threw` set so callers do not report it again.
  BindingResult Call(const std::string& name, const std::vector<nlohmann::json>& args) const;
  bool Has(const std::string& name) const { return entries_.count(name) != 0; }
  std::vector<std::string> Names() const;

 private:
  template <class T>
  static bool Convert(const nlohmann::json& j, T& out, std::string& error) {
    try {
      if constexpr (std::is_same_v<T, bool>) {
        if (j.is_boolean()) out = j.get<bool>();
        else if (j.is_number_integer()) out = j.get<int>() != 0;
        else if (j.is_string() && (j == "true" || j == "false")) out = j == "true";
        else throw std::runtime_error("expected a boolean");
      } else if constexpr (std::is_integral_v<T>) {
        if (j.is_number_integer()) out = j.get<T>();
        else if (j.is_number_float() && j.get<double>() == static_cast<double>(static_cast<T>(j.get<double>())))
          out = static_cast<T>(j.get<double>());
        else if (j.is_string()) out = static_cast<T>(std::stoll(j.get<std::string>()));
        else throw std::runtime_error("expected an integer");
      } else if constexpr (std::is_floating_point_v<T>) {
        if (j.is_number()) out = j.get<T>();
        else throw std::runtime_error("expected a number");
      } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_string()) out = j.get<std::string>();
        else out = j.dump();
      } else {
        out = j.get<T>();
      }
      return true;
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
  }

  template <class R, class... A, size_t... I>
  static BindingResult Invoke(const std::function<R(A...)>& fn, const std::vector<nlohmann::json>& args,
                              Component* owner, const std::string& name, std::index_sequence<I...>) {
    if (args.size() != sizeof...(A))
      return {false, name + " takes " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size()), {}};
    std::tuple<std::decay_t<A>...> values;
    std::string error;
    bool ok = true;
    ((ok = ok && Convert(args[I], std::get<I>(values), error)), ...);
    if (!ok) return {false, name + ": " + error, {}};
    if constexpr (std::is_same_v<R, Routine>) {
      Routine r = fn(std::get<I>(values)...);
      if (!owner) return {false, name + " returned a routine but has no owner to run it", {}};
      return {true, "", owner->StartRoutine(std::move(r))};
    } else {
      fn(std::get<I>(values)...);
      return {true, "", {}};
    }
  }

  struct Entry {
    size_t arity;
    Invoker invoker;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace engine
