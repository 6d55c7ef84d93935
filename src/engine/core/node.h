#pragma once
// Scene nodes: the tree every game object lives in.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"

namespace engine {

class Component;
class Scene;
class Node;
using NodeRef = Ref<Node>;

class Node : public Handled {
 public:
  // A node outside any scene: the root of a template, or a tree being built before it is attached.
  static std::unique_ptr<Node> CreateDetached(std::string name);
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- identity
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }  // 0..31, see Layers
  void SetLayer(int layer);
  Scene* scene() const { return scene_; }  // null for templates and detached trees
  NodeRef ref() const { return NodeRef(this); }

  // ---- hierarchy
  Node* parent() const { return parent_; }
  size_t childCount() const { return children_.size(); }
  Node* child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  std::vector<Node*> children() const;  // a snapshot, safe to iterate while the tree changes
  size_t siblingIndex() const;
  void SetSiblingIndex(size_t index);
  Node* CreateChild(std::string name);
  // Moves this node under `parent` (null: the scene root). With worldPositionStays the world
  // position, rotation and scale are kept; otherwise the local ones are.
  void SetParent(Node* parent, bool worldPositionStays = true);
  // Takes ownership of a detached tree and appends it; its components wake as the tree activates.
  Node* Adopt(std::unique_ptr<Node> child);
  // A detached deep copy of this node and everything below it: names, tags, layers, transforms,
  // activity and cloned components (one that cannot be is left out, with an error in the log).
  // Nothing wakes until the copy enters a scene.
  std::unique_ptr<Node> CloneTree() const;
  // Finds by slash path below this node ("Display/Stamina"); a segment "#N" is the N-th child.
  // Inactive nodes are found too. Null when nothing matches.
  Node* Find(std::string_view path) const;
  Node* FindChild(std::string_view name) const;
  bool IsChildOf(const Node* ancestor) const;  // true for itself as well
  std::string Path() const;                    // slash path from the scene root

  // ---- activation
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool pendingDestroy() const { return pendingDestroy_; }

  // ---- transform (rotation is a quaternion; world values derive from the parent chain)
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& world);
  void SetRotation(const Quat& world);
  void SetPositionAndRotation(const Vec3& world, const Quat& rotation);
  const Mat4& localToWorld() const;
  Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
  Vec3 TransformPoint(const Vec3& local) const { return Vec3(localToWorld() * Vec4(local, 1)); }
  Vec3 InverseTransformPoint(const Vec3& world) const { return Vec3(worldToLocal() * Vec4(world, 1)); }
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 forward() const { return Forward(rotation()); }
  Vec3 right() const { return Right(rotation()); }
  Vec3 up() const { return Up(rotation()); }
  void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
  void LookAt(const Vec3& worldTarget, const Vec3& up = Vec3(0, 1, 0));
  // Counts transform changes of this node and its ancestors, so caches (colliders, render
  // objects) can tell cheaply whether they must refresh.
  uint64_t transformVersion() const { return transformVersion_; }

  // ---- components
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  Component* AttachComponent(std::unique_ptr<Component> component);
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This node first, then each ancestor in turn.
  template <class T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  // Depth first from this node; inactive nodes only when asked.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectComponents<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && scene_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& c : children_)
      if (auto* t = c->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

 private:
  friend class Scene;
  friend class Component;
  explicit Node(std::string name);

  template <class T>
  void CollectComponents(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && scene_ && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& c : children_) c->CollectComponents<T>(out, includeInactive);
  }
  std::unique_ptr<Node> Detach();
  std::unique_ptr<Node> CloneBelow(bool parentActive) const;
  void SetSceneRecursive(Scene* scene);
  void MarkTransformDirty();
  void UpdateActiveInHierarchy(bool parentActive);

  std::string name_;
  std::string tag_;
  int layer_ = 0;
  Scene* scene_ = nullptr;
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;

  Vec3 localPosition_{0.f};
  Quat localRotation_{1.f, 0.f, 0.f, 0.f};
  Vec3 localScale_{1.f};
  // The world pose, worked out when first asked for after a change: placing a room asks every
  // collider in it for its node's rotation and scale, each of which walked up to the root.
  void UpdateWorld() const;
  mutable Mat4 world_{1.f};
  mutable Quat worldRotation_{1.f, 0.f, 0.f, 0.f};
  mutable Vec3 worldScale_{1.f};
  mutable bool worldDirty_ = true;
  uint64_t transformVersion_ = 0;
};

}  // namespace engine
