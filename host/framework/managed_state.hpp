#pragma once

#include <any>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace velmo {

// Per-application state, registered once at start and looked up by type.
class ManagedState {
 public:
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    items_[std::type_index(typeid(T))] = std::move(value);
  }

  template <typename T>
  T& get() const {
    auto it = items_.find(std::type_index(typeid(T)));
    if (it == items_.end()) throw std::logic_error("state not managed");
    return *std::any_cast<const std::shared_ptr<T>&>(it->second);
  }

  template <typename T>
  bool has() const {
    return items_.count(std::type_index(typeid(T))) != 0;
  }

 private:
  std::unordered_map<std::type_index, std::any> items_;
};

}  // namespace velmo
