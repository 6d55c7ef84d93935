/*
 * Builds a tree of nodes that own their children and components, and passes activation and
 * transforms down it. Changing a local transform marks the whole subtree dirty, and world values
 * are recomputed on the next read. A node is effectively active when its own flag and its parent's
 * effective state are both true; in a scene, each flip is reported to the scene for the node's
 * components. Clones are built outside any scene and wake when Adopt brings them into one.
 */
#include "engine/core/node.h"

#include "engine/core/assert.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

Node::Node(std::string name) : name_(std::move(name)) {}

std::unique_ptr<Node> Node::CreateDetached(std::string name) {
  return std::unique_ptr<Node>(new Node(std::move(name)));
}

Node::~Node() {
  // Children and components go first so nothing below outlives this node's identity.
  children_.clear();
  components_.clear();
}

void Node::SetLayer(int layer) {
  if (layer < 0 || layer >= 32) {
    Log::Error("layer " + std::to_string(layer) + " out of range on node " + name_);
    return;
  }
  layer_ = layer;
}

std::vector<Node*> Node::children() const {
  std::vector<Node*> out;
  out.reserve(children_.size());
  for (auto& c : children_) out.push_back(c.get());
  return out;
}

// Also gives 0 for a node without a parent, so 0 alone does not prove that the node is a first
// child.
size_t Node::siblingIndex() const {
  if (!parent_) return 0;
  auto& sib = parent_->children_;
  for (size_t i = 0; i < sib.size(); ++i)
    if (sib[i].get() == this) return i;
  return 0;
}

void Node::SetSiblingIndex(size_t index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  size_t from = siblingIndex();
  // An index past the end means last. It is the position after removal: in [A, B, C], moving A to
  // 1 gives [B, A, C].
  index = std::min(index, sib.size() - 1);
  auto self = std::move(sib[from]);
  sib.erase(sib.begin() + static_cast<std::ptrdiff_t>(from));
  sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

Node* Node::CreateChild(std::string name) { return Adopt(CreateDetached(std::move(name))); }

// Hands ownership to the caller, or returns null when there is no parent. The scene pointer and
// active state stay as they were, and SetParent uses that pointer to tell a move within the scene
// from one into another.
std::unique_ptr<Node> Node::Detach() {
  if (!parent_) return nullptr;
  auto& sib = parent_->children_;
  auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
  QUARNEL_ASSERT(it != sib.end(), "a node is missing from its parent's children");
  // Ownership is taken out first, so the erase below drops an empty slot and not the node.
  std::unique_ptr<Node> self = std::move(*it);
  sib.erase(it);
  parent_ = nullptr;
  return self;
}

void Node::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

Node* Node::Adopt(std::unique_ptr<Node> child) {
  if (!child) return nullptr;
  Node* raw = child.get();
  if (raw->parent_) {
    Log::Error("Adopt: node " + raw->name_ + " already has a parent");
    return raw;
  }
  // False when this node is outside any scene or the subtree already belongs to this scene; its
  // active states are then kept.
  const bool entersScene = scene_ && raw->scene_ != scene_;
  child->parent_ = this;
  children_.push_back(std::move(child));
  if (entersScene) {
    // The tree was not live: mark it inactive so activation below wakes every component, and
    // its transforms dirty under their new parent, in one walk.
    std::vector<Node*> stack{raw};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      n->scene_ = scene_;
      // A clone may already be marked active. UpdateActiveInHierarchy returns early when nothing
      // changes, so without this reset its components would not be woken.
      n->activeInHierarchy_ = false;
      n->worldDirty_ = true;
      ++n->transformVersion_;
      for (auto& c : n->children_) stack.push_back(c.get());
    }
  } else {
    raw->SetSceneRecursive(scene_);
    raw->MarkTransformDirty();
  }
  // Comes last so that hooks run with parent, scene and dirty flags already set throughout the
  // subtree.
  raw->UpdateActiveInHierarchy(activeInHierarchy_);
  return raw;
}

// Passing true treats the copy as a root, whose effective state is its own flag.
std::unique_ptr<Node> Node::CloneTree() const { return CloneBelow(true); }

std::unique_ptr<Node> Node::CloneBelow(bool parentActive) const {
  // Fields are copied and children linked directly: the copy is outside any scene, so nothing
  // needs to hear of it until it is adopted, and a room's clone (a couple of hundred nodes)
  // goes on the main thread at every change of room.
  auto copy = CreateDetached(name_);
  copy->tag_ = tag_;
  copy->layer_ = layer_;
  copy->localPosition_ = localPosition_;
  copy->localRotation_ = localRotation_;
  copy->localScale_ = localScale_;
  copy->transformVersion_ = 1;
  copy->activeSelf_ = activeSelf_;
  copy->activeInHierarchy_ = parentActive && activeSelf_;
  copy->components_.reserve(components_.size());
  for (auto& c : components_) {
    // A component that gives no clone is logged and left out; the rest of the tree is still
    // copied.
    if (auto clone = c->Clone()) {
      clone->node_ = copy.get();
      copy->components_.push_back(std::move(clone));
    } else {
      Log::Error("Instantiate: component " + c->TypeName() + " on " + name_ + " cannot be cloned");
    }
  }
  copy->children_.reserve(children_.size());
  for (auto& c : children_) {
    // Takes the copy's effective state, so everything below an inactive node is inactive whatever
    // its own flag says.
    auto child = c->CloneBelow(copy->activeInHierarchy_);
    child->parent_ = copy.get();
    copy->children_.push_back(std::move(child));
  }
  return copy;
}

void Node::SetParent(Node* parent, bool worldPositionStays) {
  if (!parent) {
    if (!scene_) {
      Log::Error("SetParent(null) on a node outside any scene: " + name_);
      return;
    }
    parent = &scene_->root();
  }
  if (parent == parent_) return;
  // IsChildOf counts the node itself, so this also refuses making a node its own parent.
  if (parent->IsChildOf(this)) {
    Log::Error("SetParent would make " + name_ + " its own ancestor");
    return;
  }
  // Detach would return null here, leaving no ownership to pass on.
  if (!parent_) {
    Log::Error("SetParent on a root node: " + name_);
    return;
  }
  // World values are read while the old parent is still linked, since they are computed through
  // it.
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = lossyScale();
  std::unique_ptr<Node> self = Detach();
  if (parent->scene_ != scene_) {
    parent->Adopt(std::move(self));
  } else {
    // Within one scene the active states are left alone here, so components hear of the move only
    // if the update at the end changes them.
    parent_ = parent;
    parent->children_.push_back(std::move(self));
    MarkTransformDirty();
  }
  if (worldPositionStays) {
    const Quat parentRot = parent->rotation();
    const Vec3 parentScale = parent->lossyScale();
    localPosition_ = parent->InverseTransformPoint(worldPos);
    localRotation_ = glm::normalize(glm::inverse(parentRot) * worldRot);
    // Divides per axis: a world scale of 1 under a parent scale of 2 becomes 0.5. The lower bound
    // avoids dividing by zero.
    localScale_ = worldScale / glm::max(parentScale, Vec3(1e-6f));
    MarkTransformDirty();
  }
  if (scene_ == parent->scene_) UpdateActiveInHierarchy(parent->activeInHierarchy_);
}

Node* Node::FindChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// Follows child names separated by slashes, starting below this node. Empty segments are skipped,
// so "a//b/" means "a/b", and a path with no segments gives null, not this node.
Node* Node::Find(std::string_view path) const {
  const Node* n = this;
  bool anySegment = false;
  size_t pos = 0;
  while (n && pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view seg = path.substr(pos, slash - pos);
    pos = slash + 1;
    if (seg.empty()) continue;
    anySegment = true;
    if (seg.size() > 1 && seg[0] == '#') {
      size_t index = 0;
      auto [p, ec] = std::from_chars(seg.data() + 1, seg.data() + seg.size(), index);
      // "#2" selects by index only if everything after '#' is a number; "#2b" is looked up as a
      // name.
      if (ec == std::errc() && p == seg.data() + seg.size()) {
        n = n->child(index);
        continue;
      }
    }
    n = n->FindChild(seg);
  }
  return anySegment ? const_cast<Node*>(n) : nullptr;
}

bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* n = this; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

// Leaves out the topmost node, so the result is relative to it in the form Find takes: a Door in
// Room below the root gives "Room/Door", and the root gives an empty string.
std::string Node::Path() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n && n->parent_; n = n->parent_) chain.push_back(n);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name_;
  }
  return out;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // Children depend on this node only through this value, so an unchanged result ends the walk.
  // Enabling a node under an inactive parent changes just its own flag.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (scene_) {
    // By index: a hook may add components to this node.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (now)
        scene_->ComponentActivated(c);
      else
        scene_->ComponentDeactivated(c);
    }
  }
  // Hooks may move or add children: visit the ones there were, each only while it is still
  // ours. The list is shared by every level of the walk (each level truncates back to its own
  // part), so a change of room does not allocate one per node.
  static thread_local std::vector<Node*> visiting;
  const size_t begin = visiting.size();
  for (auto& c : children_) visiting.push_back(c.get());
  const size_t end = visiting.size();
  // Nested levels push to the same vector and may move its storage, so the loop uses indices, not
  // iterators.
  for (size_t i = begin; i < end; ++i) {
    Node* c = visiting[i];
    // Passes the member and not the local value, because a hook may have switched this node again
    // during the walk.
    if (c->parent_ == this) c->UpdateActiveInHierarchy(activeInHierarchy_);
  }
  visiting.resize(begin);
}

Component* Node::AttachComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // Set before the scene is told, so hooks can reach their node. On an inactive node or outside a
  // scene, the component waits for a later activation.
  raw->node_ = this;
  components_.push_back(std::move(component));
  if (scene_ && activeInHierarchy_) scene_->ComponentActivated(raw);
  return raw;
}

// ---- transform

void Node::MarkTransformDirty() {
  worldDirty_ = true;
  ++transformVersion_;
  // Does not stop at children that are already dirty, since their version must go up with every
  // change.
  for (auto& c : children_) c->MarkTransformDirty();
}

void Node::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkTransformDirty();
}
void Node::SetLocalRotation(const Quat& q) {
  // Kept at unit length, as the matrix conversion in UpdateWorld yields a pure rotation only for
  // unit quaternions.
  localRotation_ = glm::normalize(q);
  MarkTransformDirty();
}
void Node::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkTransformDirty();
}

const Mat4& Node::localToWorld() const {
  if (worldDirty_) UpdateWorld();
  return world_;
}

void Node::UpdateWorld() const {
  // Applied right to left: scale, then rotation, then translation.
  const Mat4 local = glm::translate(Mat4(1.f), localPosition_) * glm::toMat4(localRotation_) *
                     glm::scale(Mat4(1.f), localScale_);
  if (parent_) {
    // This call also refreshes the parent's cached rotation and scale, which the next two lines
    // read directly, so it must come first.
    world_ = parent_->localToWorld() * local;
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    // A plain per-axis product, only approximate when a rotated node sits under an unevenly scaled
    // parent.
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldDirty_ = false;
}

// GLM matrices are column-major, and column 3 holds the translation.
Vec3 Node::position() const { return Vec3(localToWorld()[3]); }

Quat Node::rotation() const {
  if (worldDirty_) UpdateWorld();
  return worldRotation_;
}

Vec3 Node::lossyScale() const {
  if (worldDirty_) UpdateWorld();
  return worldScale_;
}

void Node::SetPosition(const Vec3& world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  MarkTransformDirty();
}

void Node::SetRotation(const Quat& world) {
  // World rotation is parent * local, so local is inverse(parent) * world: a world yaw of 120
  // degrees under a parent yaw of 90 gives 30.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  MarkTransformDirty();
}

// Sets both parts before marking, so the subtree is walked once instead of twice.
void Node::SetPositionAndRotation(const Vec3& world, const Quat& rot) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * rot : rot);
  MarkTransformDirty();
}

void Node::LookAt(const Vec3& target, const Vec3& up) {
  Vec3 d = target - position();
  // A target within about 1e-6 of the node gives no usable direction, so the rotation is kept.
  if (glm::dot(d, d) < 1e-12f) return;
  d = glm::normalize(d);
  const float yaw = std::atan2(d.x, d.z);
  // Positive pitch looks down, hence the minus: a target 45 degrees above gives d.y of about 0.707
  // and a pitch of -45 degrees. The clamp keeps rounding beyond 1 from turning asin into NaN.
  const float pitch = std::asin(std::clamp(-d.y, -1.f, 1.f));
  SetRotation(glm::angleAxis(yaw, Vec3(0, 1, 0)) * glm::angleAxis(pitch, Vec3(1, 0, 0)));
}

}  // namespace engine
