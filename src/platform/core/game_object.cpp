// Game objects: components and activation.
#include "game_object.h"

#include "component.h"
#include "engine.h"

namespace velmora {

GameObject::GameObject(Engine& engine, std::string objectName)
    : name(std::move(objectName)), engine_(engine) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    // Setting the current value again returns here, so the subtree is only walked when this
    // object's own flag changes.
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    engine_.HierarchyChanged(*this);
}

void GameObject::Attach(std::unique_ptr<Component> component, uint8_t frameCallbacks) {
    Component& c = *component;
    c.owner_ = this;
    c.overrides_ = frameCallbacks;
    components_.push_back(std::move(component));
    engine_.Register(c);
}

}  // namespace velmora
