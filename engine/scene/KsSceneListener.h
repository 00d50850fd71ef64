#pragma once
// An observer of a scene's items coming and going. Each notification runs the callback set for its
// kind, if any, then sceneChanged. The scene does not own its listeners. Lives on the
// user-interface thread.

#include <array>
#include <functional>

class KsGraphicsItem;
class KsGraphicsScene;

class KsSceneListener {
 public:
  enum Kind {
    ItemAboutToBeAdded = 0,
    ItemAdded = 1,
    ItemAboutToBeRemoved = 2,
    ItemRemoved = 3,
    TopLevelItemAdded = 4,
    TopLevelItemRemoved = 5,
  };
  static constexpr int kKindCount = 13;
  using Callback = std::function<void(KsGraphicsScene* scene, KsGraphicsItem* item)>;

  KsSceneListener() = default;
  KsSceneListener(const KsSceneListener&) = delete;
  KsSceneListener& operator=(const KsSceneListener&) = delete;
  virtual ~KsSceneListener() = default;

  // The order of these three is the engine's slot order.
  virtual void attached(KsGraphicsScene* scene);
  virtual void detached(KsGraphicsScene* scene);
  virtual void sceneChanged(int kind, KsGraphicsScene* scene, KsGraphicsItem* item);

  void setCallback(int kind, Callback callback);
  // Called by the scene.
  void notify(int kind, KsGraphicsScene* scene, KsGraphicsItem* item);

 private:
  std::array<Callback, kKindCount> m_callbacks;
};
