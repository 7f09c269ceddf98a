#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace engine {

RefPtr<Scene> Scene::create() { return createNode<Scene>(); }

bool Scene::init()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance().getVisibleSize());
    return true;
}

Scene::~Scene()
{
    // Children go first so their bodies leave the world before it is destroyed.
    removeAllChildren(true);
    m_system.reset();
}

void Scene::setSystem(std::unique_ptr<SceneSystem> system) { m_system = std::move(system); }

RefPtr<Layer> Layer::create() { return createNode<Layer>(); }

bool Layer::init()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance().getVisibleSize());
    return true;
}

} // namespace engine
