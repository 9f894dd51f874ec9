#pragma once
#include <memory>
#include <type_traits>
#include <utility>

template <class Signature>
class FunctionRef;

/// A non-owning reference to a callable, for callbacks that run only during the call that takes them
/// (list walks, searches, sorts); it costs no allocation. Plain functions are taken too.
template <class R, class... Args>
class FunctionRef<R(Args...)> {
public:
    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
        FunctionRef(F&& f) {  // NOLINT: implicit on purpose, lambdas are passed directly
        using Target = std::remove_reference_t<F>;
        if constexpr (std::is_function_v<Target>) {
            target_.function = reinterpret_cast<void (*)()>(&f);
            call_ = [](Storage target, Args... args) -> R {
                return reinterpret_cast<Target*>(target.function)(std::forward<Args>(args)...);
            };
        } else if constexpr (std::is_pointer_v<std::remove_cvref_t<F>> &&
                             std::is_function_v<std::remove_pointer_t<std::remove_cvref_t<F>>>) {
            using Function = std::remove_pointer_t<std::remove_cvref_t<F>>;
            target_.function = reinterpret_cast<void (*)()>(f);
            call_ = [](Storage target, Args... args) -> R {
                return reinterpret_cast<Function*>(target.function)(std::forward<Args>(args)...);
            };
        } else {
            target_.object = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
            call_ = [](Storage target, Args... args) -> R {
                return (*static_cast<Target*>(target.object))(std::forward<Args>(args)...);
            };
        }
    }

    R operator()(Args... args) const { return call_(target_, std::forward<Args>(args)...); }

private:
    union Storage {
        void* object;
        void (*function)();
    };
    Storage target_{};
    R (*call_)(Storage, Args...) = nullptr;
};
