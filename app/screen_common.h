// What every screen class repeats around its own layer: the scene that holds one
// of it, the wiring of the layer's touch and key handlers to the dispatcher, and
// the sprites it lays out, some pulsing.
#pragma once

#include <string>

#include "eng/action.h"
#include "eng/director.h"
#include "eng/event.h"
#include "eng/scene.h"
#include "eng/sprite.h"

// A new scene holding one newly created L (L::create()); a layer that fails to
// initialise is destroyed and the scene is left empty.
template <class L>
eng::Scene* sceneWith() {
  eng::Scene* scene = eng::Scene::create();
  if (L* layer = L::create()) scene->addChild(layer);
  return scene;
}

// A one-by-one touch listener on `layer` that hands each touch start to the
// layer's onTouchBegan and, where the layer has them, moves and ends to its
// onTouchMoved and onTouchEnded. A swallowing listener keeps the touches it
// claims from the nodes below. Owned by the dispatcher; valid while the layer is.
template <class L>
eng::EventListenerTouchOneByOne* listenTouches(L* layer, bool swallow) {
  auto* touches = eng::EventListenerTouchOneByOne::create();
  touches->setSwallowTouches(swallow);
  touches->onTouchBegan = [layer](eng::Touch* t, eng::Event* e) {
    return layer->onTouchBegan(t, e);
  };
  if constexpr (requires(eng::Touch* t, eng::Event* e) { layer->onTouchMoved(t, e); })
    touches->onTouchMoved = [layer](eng::Touch* t, eng::Event* e) { layer->onTouchMoved(t, e); };
  if constexpr (requires(eng::Touch* t, eng::Event* e) { layer->onTouchEnded(t, e); })
    touches->onTouchEnded = [layer](eng::Touch* t, eng::Event* e) { layer->onTouchEnded(t, e); };
  eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches,
                                                                                             layer);
  return touches;
}

// A key listener on `layer` that hands key releases to its onKeyReleased. Owned
// by the dispatcher; valid while the layer is.
template <class L>
eng::EventListenerKeyboard* listenKeys(L* layer) {
  auto* keys = eng::EventListenerKeyboard::create();
  keys->onKeyReleased = [layer](eng::KeyCode k, eng::Event* e) { layer->onKeyReleased(k, e); };
  eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                             layer);
  return keys;
}

// A sprite of `file` at `at` (in the parent's units), added to `parent` at `z`.
inline eng::Sprite* addSprite(eng::Node* parent, const std::string& file, eng::Vec2 at,
                              int z = 0) {
  eng::Sprite* sprite = eng::Sprite::create(file);
  sprite->setPosition(at);
  parent->addChild(sprite, z);
  return sprite;
}

// For ever: scale to `a`, then to `b`, each over `seconds`.
inline eng::ActionInterval* pulseForever(float a, float b, float seconds = 0.5f) {
  return eng::RepeatForever::create(
      eng::Sequence::create(eng::ScaleTo::create(seconds, a), eng::ScaleTo::create(seconds, b)));
}
