#pragma once
// The OpenGL 3.3 core device: uploads meshes, textures and instances, draws a frame plan into an
// offscreen target, runs the post pass into the final image, draws the UI list over it and
// copies the result to the window. Needs a current GL context for its whole life.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/frame_plan.h"
#include "engine/render/gl/shaders.h"
#include "engine/render/texture.h"

namespace engine {

class ProgramBinaryCache;

class GlDevice : public RenderDevice {
 public:
  // Null (with the reason) when the context lacks what the renderer needs.
  static std::unique_ptr<GlDevice> Create(std::string* error);
  ~GlDevice() override;
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  bool hdrTargetAvailable(const QualitySettings& quality) const override { return hdrSupported_ && quality.hdrTarget; }
  void Submit(const FramePlan& plan, const UiDrawList* ui) override;

  // The last finished frame (3D view, post pass and UI), rows top to bottom. False before the first.
  bool ReadFrame(Bitmap& out) const;
  // Compiles and links every shader in `dialect` (a desktop context with ES 3.0 compatibility
  // accepts both), so tests can prove the ES variants build.
  static bool CheckShaders(shaders::Dialect dialect, std::string* error);
  const std::string& description() const { return description_; }  // GL version and renderer
  // Off (the default): every frame waits for the programs it needs, as screenshots and scripted
  // runs must. On: where the driver builds programs on threads, a frame skips what is still
  // building (the 3D view, the post pass or the UI) and says so in lastFrameComplete().
  void SetDrawWhatIsReady(bool on) { waitForPrograms_ = !on; }
  int frameCount() const { return frames_; }
  // Whether the last frame drew a 3D view with something in it, and whether it showed
  // everything its plan asked for.
  bool lastFrameDrewScene() const { return lastDrewScene_; }
  bool lastFrameComplete() const { return lastComplete_; }

 private:
  GlDevice() = default;
  struct Program;
  struct Target;
  struct GpuMesh;
  bool Init(std::string* error);
  void StartProgram(Program& p);
  // Whether the program can draw now: finished if it was building (waiting for it unless the
  // device draws what is ready), started if it had not been.
  bool ProgramReady(Program& p);
  void EnsureTargets(const FramePlan& plan);
  void DrawScene(const FramePlan& plan);
  void DrawSceneInto(const FramePlan& plan);
  void SetFrameUniforms(Program& p, const FramePlan& plan);
  void DrawSkinned(const FramePlan& plan, const DrawBatch& b, bool& frameSet);
  void DrawPost(const FramePlan& plan);
  void DrawUi(const UiDrawList& ui);
  const GpuMesh& MeshFor(const MeshPtr& mesh);
  void DrawInstances(const DrawBatch& b);
  unsigned TextureFor(const std::string& name, const QualitySettings& q);
  // A light map (or its direction map) by the bitmap's identity; white for a malformed bitmap.
  unsigned BitmapTextureFor(const BitmapPtr& bitmap, bool srgb);
  void BindLightmap(const FramePlan& plan, int index);
  void ReleaseTargets();

  std::unique_ptr<Program> lit_, post_, ui_, creature_;
  unsigned emptyVao_ = 0, instanceVbo_ = 0, uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0, white_ = 0;
  size_t instanceCapacity_ = 0, uiVertexCapacity_ = 0, uiIndexCapacity_ = 0;
  // Offscreen scene (optionally multisampled), resolved scene, final image.
  unsigned msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
  unsigned finalFbo_ = 0, finalColor_ = 0;
  int sceneW_ = 0, sceneH_ = 0, finalW_ = 0, finalH_ = 0, samples_ = -1;
  bool sceneHdr_ = false, hdrSupported_ = false;
  int maxSamples_ = 0;
  float maxAnisotropy_ = 1.f;
  std::unordered_map<uint64_t, std::unique_ptr<GpuMesh>> meshes_;
  struct GpuTexture {
    unsigned id = 0;
    int filterLevel = -1;
  };
  std::map<std::string, GpuTexture> textures_;
  struct BitmapTexture {
    unsigned id = 0;
    std::weak_ptr<const Bitmap> source;  // expired: the bitmap is gone and the texture can go
  };
  std::unordered_map<uintptr_t, BitmapTexture> bitmapTextures_;  // bitmap address | sRGB bit
  struct UiTex {
    unsigned id = 0;
    uint64_t revision = ~0ull;
  };
  std::map<uint32_t, UiTex> uiTextures_;
  std::string description_;
  std::string driver_;  // the binary cache's key: description and vendor
  shaders::Dialect dialect_ = shaders::Dialect::Desktop330;
  std::unique_ptr<ProgramBinaryCache> programCache_;  // null where the driver hands out no binaries
  bool parallelCompile_ = false, waitForPrograms_ = true;
  int frames_ = 0;
  bool lastDrewScene_ = false, lastComplete_ = false;
};

}  // namespace engine
