#pragma once

#include "engine/scene/Node.h"

#include <memory>

namespace engine {

// What a scene may carry besides its nodes: the physics world is stepped once
// per frame through this while its scene is running.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual void step(float dt) = 0;
};

// The root of a scene graph, as large as the visible area.
class Scene : public Node {
public:
    static RefPtr<Scene> create();
    bool init() override;
    ~Scene() override;

    void setSystem(std::unique_ptr<SceneSystem> system);
    SceneSystem* getSystem() const { return m_system.get(); }

private:
    std::unique_ptr<SceneSystem> m_system;
};

// A full-screen node; scenes and screens hang their content under one.
class Layer : public Node {
public:
    static RefPtr<Layer> create();
    bool init() override;
};

} // namespace engine
