/*
 * Draws a FramePlan with OpenGL. Submit sizes the offscreen targets, draws the batches into the
 * scene target, runs the post pass from there into a window-sized final image, draws the UI over
 * it and copies the result to the window. Programs are started early and finished on first use,
 * and a pass whose program is not ready is left out and the frame marked incomplete. Meshes and
 * textures are uploaded when first drawn and kept in maps. The GL context has to be current from
 * creation until the device is destroyed.
 */
#include "engine/render/gl/gl_device.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/startup_timeline.h"
#include "engine/platform/platform.h"
#include "engine/render/gl/creature_shaders.h"
#include "engine/render/gl/driver_allocations.h"
#include "engine/render/gl/gl.h"
#include "engine/render/post_processing.h"
#include "engine/render/program_binary_cache.h"
#include "engine/render/ui_draw_list.h"

#if defined(__SANITIZE_ADDRESS__)
// The GL driver is loaded at run time and keeps dynamic thread-local blocks; the leak checker's
// record of them can hold a bogus range (it depends on the process layout, the length of the
// command line among others), and the check at exit then crashes instead of reporting. Not
// tracking them only means those blocks are not searched for pointers: no leak is hidden.
// ASAN_OPTIONS still overrides this.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace engine {

namespace {

// Gives a shader the caller must delete, or 0 with the stage and the driver's log in *error and
// nothing left to free. The log buffer starts zeroed and its last byte is held back, so the text
// stays terminated even when the driver cuts it short.
GLuint CompileStage(GLenum stage, const std::string& source, std::string* error) {
  GLuint s = glCreateShader(stage);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
    if (error) *error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Takes over p when linking failed: the program is deleted and 0 returned, so the caller must not
// touch p again. The log has to be read before the delete.
GLuint LinkStatusOrLog(GLuint p, std::string* error) {
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  char log[2048] = {};
  glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
  if (error) *error = std::string("link: ") + log;
  glDeleteProgram(p);
  return 0;
}

// The program from the binary cache when the driver still takes what it handed out last run,
// else compiled and linked from source (and then stored). Without a cache, always from source.
GLuint Link(const char* vs, const char* fs, shaders::Dialect dialect, std::string* error,
            const ProgramBinaryCache* cache = nullptr, const std::string& driver = {}) {
  // The composed texts serve both as the source to compile and as part of the cache key, so an
  // edited shader or another dialect asks for a different cache entry.
  const std::string vsText = shaders::Compose(vs, dialect), fsText = shaders::Compose(fs, dialect);
  const uint64_t key = cache ? ProgramBinaryCache::Key(driver, vsText, fsText) : 0;
  if (cache)
    if (auto blob = cache->Read(key)) {
      GLuint p = glCreateProgram();
      glProgramBinary(p, blob->format, blob->bytes.data(), static_cast<GLsizei>(blob->bytes.size()));
      GLint ok = 0;
      glGetProgramiv(p, GL_LINK_STATUS, &ok);
      if (ok) return p;
      glDeleteProgram(p);  // a driver update refuses old binaries: link from source below
      // A refused binary can leave a GL error behind as well as a failed link status. It is
      // drained here so that a later glGetError speaks only of its own calls.
      while (glGetError() != GL_NO_ERROR) {
      }
    }
  GLuint v = CompileStage(GL_VERTEX_SHADER, vsText, error);
  if (!v) return 0;
  GLuint f = CompileStage(GL_FRAGMENT_SHADER, fsText, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  // The hint takes effect at the next link, so it has to come before glLinkProgram.
  if (cache) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  if (!LinkStatusOrLog(p, error)) return 0;
  if (cache) {
    // The driver may report a length of 0 when it has no binary to give; the blob then stays empty
    // and nothing is stored. Otherwise the buffer is made to the reported length and cut to the
    // bytes really written.
    GLint length = 0;
    glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
    ProgramBinaryCache::Blob blob;
    blob.bytes.resize(static_cast<size_t>(std::max(length, 0)));
    GLsizei written = 0;
    GLenum format = 0;
    if (length > 0) glGetProgramBinary(p, length, &written, &format, blob.bytes.data());
    blob.bytes.resize(static_cast<size_t>(std::max(written, 0)));
    blob.format = format;
    if (!blob.bytes.empty()) cache->Write(key, blob);
  }
  return p;
}

// Programs are started together and finished together: a driver that compiles on threads
// (Mesa, Chromium's WebGL, and any with KHR_parallel_shader_compile) works on all of them at
// once, where asking for each one's status straight after its link waited for it alone.
struct PendingProgram {
  // Both sources are kept because FinishLink hands them to Link when the program started here does
  // not link. Only the pointers are held, so the texts must outlive the build; the shader
  // constants do.
  const char* vs = nullptr;
  const char* fs = nullptr;
  GLuint program = 0;
  // Set only when there is a cache; FinishLink stores the new binary under it.
  uint64_t key = 0;
  // True when the program came out of the cache, so FinishLink does not write the same bytes back.
  bool fromBinary = false;
};

// Issues the calls that build one program but asks for no status, since a query can make the
// driver finish the build on the spot. A stage that does not compile goes unnoticed here and shows
// up as a failed link in FinishLink.
PendingProgram StartLink(const char* vs, const char* fs, shaders::Dialect dialect, const ProgramBinaryCache* cache,
                         const std::string& driver) {
  PendingProgram pending{vs, fs};
  const std::string vsText = shaders::Compose(vs, dialect), fsText = shaders::Compose(fs, dialect);
  if (cache) {
    pending.key = ProgramBinaryCache::Key(driver, vsText, fsText);
    if (auto blob = cache->Read(pending.key)) {
      pending.program = glCreateProgram();
      glProgramBinary(pending.program, blob->format, blob->bytes.data(), static_cast<GLsizei>(blob->bytes.size()));
      pending.fromBinary = true;
      return pending;
    }
  }
  const auto stage = [](GLenum kind, const std::string& text) {
    GLuint sh = glCreateShader(kind);
    const char* src = text.c_str();
    glShaderSource(sh, 1, &src, nullptr);
    glCompileShader(sh);
    return sh;
  };
  const GLuint v = stage(GL_VERTEX_SHADER, vsText), f = stage(GL_FRAGMENT_SHADER, fsText);
  pending.program = glCreateProgram();
  glAttachShader(pending.program, v);
  glAttachShader(pending.program, f);
  if (cache) glProgramParameteri(pending.program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glLinkProgram(pending.program);
  // Flagged for deletion: they go with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  return pending;
}

// Asks for the link status, which waits if the driver is still building. On success the returned
// program is still named in pending, and the caller has to clear it there to keep a single owner.
// On failure the program is deleted and Link builds it again, so 0 comes back only when that
// attempt fails too.
GLuint FinishLink(PendingProgram& pending, shaders::Dialect dialect, std::string* error, const ProgramBinaryCache* cache,
                  const std::string& driver) {
  GLint ok = 0;
  glGetProgramiv(pending.program, GL_LINK_STATUS, &ok);
  if (ok) {
    if (cache && !pending.fromBinary) {
      GLint length = 0;
      glGetProgramiv(pending.program, GL_PROGRAM_BINARY_LENGTH, &length);
      ProgramBinaryCache::Blob blob;
      blob.bytes.resize(static_cast<size_t>(std::max(length, 0)));
      GLsizei written = 0;
      GLenum format = 0;
      if (length > 0) glGetProgramBinary(pending.program, length, &written, &format, blob.bytes.data());
      blob.bytes.resize(static_cast<size_t>(std::max(written, 0)));
      blob.format = format;
      if (!blob.bytes.empty()) cache->Write(pending.key, blob);
    }
    return pending.program;
  }
  glDeleteProgram(pending.program);
  pending.program = 0;
  while (glGetError() != GL_NO_ERROR) {
  }
  // A binary the driver refused (an update) or a failed build: the one-at-a-time path says
  // which stage failed and why, and stores a fresh binary.
  return Link(pending.vs, pending.fs, dialect, error, cache, driver);
}

// Core profiles and ES 3 list their extensions one by one instead of in a single string. Whole
// names are compared, so a name that merely begins like another does not match.
bool HasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i)
    if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i)), name) == 0) return true;
  return false;
}

#ifndef GL_COMPLETION_STATUS_KHR
// For headers without the token. The ARB and KHR forms of the extension share this value, which is
// why Init may accept either of them.
#define GL_COMPLETION_STATUS_KHR 0x91B1
#endif

// Tests whatever is bound to GL_FRAMEBUFFER, so the framebuffer in question must be bound and have
// its attachments first.
bool FramebufferComplete() { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

}  // namespace

// A program and where it stands in its build. The state only moves forward: StartProgram takes it
// to kLinking, ProgramReady from there to kReady or kFailed, and a failed one is not tried again.
// While linking, the GL name sits in pending.program; once ready, in id; after a failure, in
// neither.
struct GlDevice::Program {
  const char* name = "";
  const char* vs = nullptr;
  const char* fs = nullptr;
  enum class State { kNotStarted, kLinking, kReady, kFailed } state = State::kNotStarted;
  PendingProgram pending;
  GLuint id = 0;
  std::map<std::string, GLint, std::less<>> locations;  // looked up by the literal, no string made
  // Asks the driver once per name and keeps the answer, including -1 for a uniform the linked
  // program does not have, which the glUniform calls ignore. Use it only once id is set, because
  // an answer taken earlier would be kept too.
  GLint operator[](const char* name) {
    auto it = locations.find(std::string_view(name));
    if (it != locations.end()) return it->second;
    return locations.emplace(name, glGetUniformLocation(id, name)).first->second;
  }
  // A device can go away while a program is still linking; its name is then found only in pending.
  ~Program() {
    if (id) glDeleteProgram(id);
    else if (pending.program) glDeleteProgram(pending.program);
  }
};

// Calls after the first do nothing, so Init, ProgramReady and Submit can each call it without
// checking the state.
void GlDevice::StartProgram(Program& p) {
  if (p.state != Program::State::kNotStarted) return;
  StartupTimeline::Span compiling("shaderCompile");
  p.pending = StartLink(p.vs, p.fs, dialect_, programCache_.get(), driver_);
  p.state = Program::State::kLinking;
}

// True once the program can be used. False means either that it failed for good or that it is
// still building, and callers treat both alike: they leave out the draw and mark the frame
// incomplete. It starts the program itself if nobody has yet.
bool GlDevice::ProgramReady(Program& p) {
  if (p.state == Program::State::kReady) return true;
  if (p.state == Program::State::kFailed) return false;
  StartProgram(p);
  // Where the driver builds programs on threads, a frame goes on without one still building
  // instead of waiting for it at its first status query.
  if (parallelCompile_ && !waitForPrograms_) {
    // Older errors are cleared first, so that the check after the query sees the error of the
    // query alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint done = 0;
    glGetProgramiv(p.pending.program, GL_COMPLETION_STATUS_KHR, &done);
    // A driver that lists the extension but refuses the query would never say done: from then
    // on every status is waited for.
    if (glGetError() != GL_NO_ERROR) {
      // After this the code goes on to the waiting path below, so the program is still finished in
      // this call.
      parallelCompile_ = false;
      Log::Warning("GL: the driver refuses the programs' completion query; frames wait for them");
    } else if (!done) {
      return false;
    }
  }
  StartupTimeline::Span compiling("shaderCompile");
  std::string error;
  p.id = FinishLink(p.pending, dialect_, &error, programCache_.get(), driver_);
  // The name has moved to id, or FinishLink has deleted it. Clearing it here keeps the destructor
  // from working with a stale name.
  p.pending.program = 0;
  if (!p.id) {
    p.state = Program::State::kFailed;
    Log::Error(std::string("GL: the ") + p.name + " program does not build: " + error);
    return false;
  }
  p.state = Program::State::kReady;
  return true;
}

// The GPU copy of one mesh. The weak source lets the mesh die while its copy sits in the map, and
// Submit later drops copies whose mesh is gone. skinVbo stays 0 for a mesh without skin weights.
// The destructor calls GL, so entries may be erased only while the context is current.
struct GlDevice::GpuMesh {
  std::weak_ptr<const Mesh> source;
  GLuint vao = 0, vbo = 0, ibo = 0, skinVbo = 0;
  GLsizei indexCount = 0;
  ~GpuMesh() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    if (skinVbo) glDeleteBuffers(1, &skinVbo);
    glDeleteBuffers(1, &ibo);
  }
};

// Builds each vertex and fragment pair from source, with no cache, and throws the programs away.
// It stops at the first pair that does not build and leaves the reason in *error. A program added
// to Init needs a row here too, or this check passes it by.
bool GlDevice::CheckShaders(shaders::Dialect dialect, std::string* error) {
  DriverAllocationScope unchecked;
  const std::pair<const char*, const char*> all[] = {{shaders::kLitVertex, shaders::kLitFragment},
                                                     {shaders::kPostVertex, shaders::kPostFragment},
                                                     {shaders::kUiVertex, shaders::kUiFragment},
                                                     {shaders::kCreatureVertex, shaders::kCreatureFragment}};
  for (auto& [vs, fs] : all) {
    GLuint p = Link(vs, fs, dialect, error);
    if (!p) return false;
    glDeleteProgram(p);
  }
  return true;
}

// Gives a device that is ready to draw, or null with the reason in *error. The context must
// already be current, since Init starts by asking for its version.
std::unique_ptr<GlDevice> GlDevice::Create(std::string* error) {
  std::unique_ptr<GlDevice> d(new GlDevice());
  if (!d->Init(error)) return nullptr;
  return d;
}

bool GlDevice::Init(std::string* error) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!version) {
    if (error) *error = "no current OpenGL context";
    return false;
  }
  description_ = std::string(version) + " / " + (renderer ? renderer : "?");
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Major and minor make one number for the comparison: version 3.3 gives 3 * 10 + 3 = 33.
  if (major * 10 + minor < platform::kGlMinimumVersion) {
    if (error) *error = std::string(platform::kGlEs ? "OpenGL ES 3.0" : "OpenGL 3.3") +
                        " is needed, the context offers " + description_;
    return false;
  }
  // Linked programs are kept between runs where the driver hands them out (desktop drivers of
  // OpenGL 4.1 or with ARB_get_program_binary; WebGL never does). The key holds the driver's
  // name and version, so an update links again.
  GLint binaryFormats = 0;
  if (!platform::kBrowser && (major * 10 + minor >= 41 || HasExtension("GL_ARB_get_program_binary")))
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &binaryFormats);
  // Where the driver offers no binary format programCache_ is not created, and StartLink and
  // FinishLink take the null pointer as the sign to build from source and store nothing.
  if (binaryFormats > 0) programCache_ = std::make_unique<ProgramBinaryCache>(ProgramBinaryCache::DefaultFolder());
  driver_ = description_ + " / " + reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  dialect_ = platform::kGlEs ? shaders::Dialect::Es300 : shaders::Dialect::Desktop330;
  // WebGL lists the extension but answers the status query only once the page turned it on.
  if constexpr (platform::kBrowser) parallelCompile_ = platform::EnableWebGlExtension("KHR_parallel_shader_compile");
  else parallelCompile_ = HasExtension("GL_KHR_parallel_shader_compile") || HasExtension("GL_ARB_parallel_shader_compile");
  // Ties each program's name and sources to the member that owns it. A new program needs a row
  // here; whether it starts at once is decided by the list in the loop further down.
  struct Wanted {
    const char* name;
    const char* vs;
    const char* fs;
    std::unique_ptr<Program>* out;
  } wanted[] = {{"UI", shaders::kUiVertex, shaders::kUiFragment, &ui_},
                {"post", shaders::kPostVertex, shaders::kPostFragment, &post_},
                {"lit", shaders::kLitVertex, shaders::kLitFragment, &lit_},
                {"creature", shaders::kCreatureVertex, shaders::kCreatureFragment, &creature_}};
  for (const Wanted& w : wanted) {
    *w.out = std::make_unique<Program>();
    (*w.out)->name = w.name;
    (*w.out)->vs = w.vs;
    (*w.out)->fs = w.fs;
  }
  // The menu's programs start now, all before any status is read, so a driver that builds on
  // threads works on them together. The creatures' starts after the first frame: no menu draws
  // one, and a driver that builds on the calling thread spends tens of milliseconds on it.
  for (Program* p : {ui_.get(), post_.get(), lit_.get()}) StartProgram(*p);
  // Without parallel building the first status query waits anyway: wait here, where a
  // program that does not build still fails the device.
  if (!parallelCompile_)
    for (Program* p : {ui_.get(), post_.get(), lit_.get()})
      if (!ProgramReady(*p)) {
        // ProgramReady has already logged the driver's own message, so the caller only gets the
        // name.
        if (error) *error = std::string("the ") + p->name + " program does not build";
        return false;
      }

  // A core profile refuses to draw without a vertex array bound. DrawPost has no attributes to
  // feed, so it binds this empty one.
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glGenBuffers(1, &uiIbo_);
  // The vertex array remembers the attribute layout and the index buffer, so binding it in DrawUi
  // brings uiIbo_ back. The array buffer binding is not part of it, which is why DrawUi binds
  // uiVbo_ again before uploading.
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glBindVertexArray(0);

  // One white pixel, bound wherever a material has no texture, a batch has no light map or a UI
  // command names no known texture, so the samplers have something valid to read.
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  // EnsureTargets lowers the wanted sample count to this limit.
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  if (HasExtension("GL_EXT_texture_filter_anisotropic") || HasExtension("GL_ARB_texture_filter_anisotropic"))
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy_);  // the device's limit, not a texture's setting

  // The default high-dynamic-range target: can an RGBA16F texture be rendered to?
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  // The format is tried out instead of being judged by the version, because ES 3.0 alone does not
  // promise rendering to float textures. Four by four pixels are enough, as nothing is drawn and
  // only completeness is asked for.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, 4, 4, 0, GL_RGBA, GL_HALF_FLOAT, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  hdrSupported_ = FramebufferComplete();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  PostProcessing::SetHdrTargetSupported(hdrSupported_);
  // Whatever start-up or the trial above left in the error queue is dropped, so the check in
  // Submit does not blame the first frame for it.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

// The texture maps hold bare GL names, so these are deleted by hand, while meshes free their
// buffers as the map is cleared. The programs go with their members after this body has run, so
// the context must stay current until the whole object is gone.
GlDevice::~GlDevice() {
  ReleaseTargets();
  meshes_.clear();
  for (auto& [n, t] : textures_) glDeleteTextures(1, &t.id);
  for (auto& [k, t] : bitmapTextures_) glDeleteTextures(1, &t.id);
  for (auto& [n, t] : uiTextures_) glDeleteTextures(1, &t.id);
  glDeleteTextures(1, &white_);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &uiVao_);
  GLuint buffers[] = {instanceVbo_, uiVbo_, uiIbo_};
  glDeleteBuffers(3, buffers);
}

// The glDelete calls skip the name 0, so this also works before targets exist or without the
// multisampled set. Zeroing the sizes matters as much as zeroing the names: EnsureTargets works
// with sizes of at least 1, so it will then see a difference and build again.
void GlDevice::ReleaseTargets() {
  GLuint fbos[] = {msaaFbo_, sceneFbo_, finalFbo_};
  glDeleteFramebuffers(3, fbos);
  GLuint rbs[] = {msaaColor_, msaaDepth_, sceneDepth_};
  glDeleteRenderbuffers(3, rbs);
  GLuint texs[] = {sceneColor_, finalColor_};
  glDeleteTextures(2, texs);
  msaaFbo_ = sceneFbo_ = finalFbo_ = msaaColor_ = msaaDepth_ = sceneDepth_ = sceneColor_ = finalColor_ = 0;
  sceneW_ = sceneH_ = finalW_ = finalH_ = 0;
}

// Runs every frame and returns at once unless the window size, scene size, format or sample count
// changed; any one of them rebuilds the lot. A 1920 x 1080 window at renderScale 0.5 gets a 960 x
// 540 scene and a 1920 x 1080 final image.
void GlDevice::EnsureTargets(const FramePlan& plan) {
  // A window without area still gets a target of one pixel, since a framebuffer with an empty
  // attachment is incomplete.
  const int fw = std::max(1, static_cast<int>(plan.viewportPixels.x));
  const int fh = std::max(1, static_cast<int>(plan.viewportPixels.y));
  const float scale = std::clamp(plan.quality.renderScale, 0.25f, 1.f);
  // Adding 0.5 rounds to the nearest pixel: a height of 1081 at scale 0.5 gives 540.5 + 0.5 = 541.
  const int sw = std::max(1, static_cast<int>(fw * scale + 0.5f)), sh = std::max(1, static_cast<int>(fh * scale + 0.5f));
  const bool hdr = hdrTargetAvailable(plan.quality);
  const int samples = std::min(plan.quality.msaaSamples, maxSamples_);
  if (fw == finalW_ && fh == finalH_ && sw == sceneW_ && sh == sceneH_ && hdr == sceneHdr_ && samples == samples_) return;
  ReleaseTargets();
  finalW_ = fw, finalH_ = fh, sceneW_ = sw, sceneH_ = sh, sceneHdr_ = hdr, samples_ = samples;
  // Without a float target the scene is stored sRGB-encoded: linear 8-bit values leave only a
  // handful of steps in the dark tones, which show as rings around every lamp.
  const GLenum colorFormat = hdr ? GL_RGBA16F : GL_SRGB8_ALPHA8;

  glGenTextures(1, &sceneColor_);
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, colorFormat, sw, sh, 0, GL_RGBA, hdr ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, nullptr);
  // The post pass samples this texture across the whole window. Linear filtering smooths the
  // stretch when the scene is smaller, and clamping keeps one border from mixing with the opposite
  // one.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenRenderbuffers(1, &sceneDepth_);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, sw, sh);
  glGenFramebuffers(1, &sceneFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
  if (!FramebufferComplete()) Log::Error("GL: the offscreen scene target is incomplete");

  // With more than one sample the scene is drawn into renderbuffers and resolved into sceneColor_
  // by DrawPost. Size and colour format equal those of sceneColor_, because a multisample resolve
  // cannot scale and ES also demands matching formats.
  if (samples > 1) {
    glGenRenderbuffers(1, &msaaColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, sw, sh);
    glGenRenderbuffers(1, &msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, sw, sh);
    glGenFramebuffers(1, &msaaFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    if (!FramebufferComplete()) {
      // Anti-aliasing is a nicety: without a working multisampled target draw straight.
      Log::Warning("GL: multisampled target unavailable, drawing without anti-aliasing");
      // A zero msaaFbo_ makes DrawSceneInto draw straight into sceneFbo_ and DrawPost skip the
      // resolve. samples_ keeps the wanted count, so the failed set is not tried again each frame,
      // and its renderbuffers wait for ReleaseTargets.
      glDeleteFramebuffers(1, &msaaFbo_);
      msaaFbo_ = 0;
    }
  }

  // The finished picture at window size. Post and UI both write to it, Submit copies it to the
  // window pixel for pixel, and ReadFrame reads it back, which would not be dependable from the
  // window after a buffer swap.
  glGenTextures(1, &finalColor_);
  glBindTexture(GL_TEXTURE_2D, finalColor_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, fw, fh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &finalFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, finalFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, finalColor_, 0);
  if (!FramebufferComplete()) Log::Error("GL: the final image target is incomplete");
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Uploads a mesh the first time its id is seen and returns the same copy from then on, so changes
// made later under the same id would not reach the GPU. The reference holds until Submit removes
// the entry.
const GlDevice::GpuMesh& GlDevice::MeshFor(const MeshPtr& mesh) {
  auto& slot = meshes_[mesh->id()];
  if (slot) return *slot;
  slot = std::make_unique<GpuMesh>();
  GpuMesh& g = *slot;
  g.source = mesh;
  g.indexCount = static_cast<GLsizei>(mesh->indices().size());
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  // From here on the vertex array records the attribute setup and the index buffer, so a later
  // draw only has to bind it and point the instance attributes at their slice.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, mesh->vertices().size() * sizeof(Vertex), mesh->vertices().data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, mesh->indices().size() * sizeof(uint32_t), mesh->indices().data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  // Weights are taken only when there is exactly one entry per vertex, since with fewer the GPU
  // would read past the end of the buffer. Locations 9 and 10 are those of aBones and aWeights in
  // the creature vertex shader.
  if (mesh->skinned() && mesh->skin().size() == mesh->vertices().size()) {
    glGenBuffers(1, &g.skinVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.skinVbo);
    glBufferData(GL_ARRAY_BUFFER, mesh->skin().size() * sizeof(SkinWeight), mesh->skin().data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(9);
    glVertexAttribIPointer(9, 2, GL_UNSIGNED_BYTE, sizeof(SkinWeight), reinterpret_cast<void*>(offsetof(SkinWeight, bones)));
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 2, GL_FLOAT, GL_FALSE, sizeof(SkinWeight), reinterpret_cast<void*>(offsetof(SkinWeight, weights)));
  }
  // Instance attributes read the shared instance buffer; each batch points them at its slice.
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Locations 3 to 6 carry the model matrix, 7 the light data and 8 the light-map placement. A
  // divisor of 1 moves them on once per instance instead of once per vertex. DrawInstances sets
  // their pointers.
  for (GLuint i = 3; i <= 8; ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribDivisor(i, 1);
  }
  glBindVertexArray(0);
  return g;
}

// The pixels go up once per name; after that only the filtering follows the quality settings. A
// name without an image gives white_ and leaves the entry's id at 0, so the next call asks for the
// image again.
unsigned GlDevice::TextureFor(const std::string& name, const QualitySettings& q) {
  GpuTexture& t = textures_[name];
  // 0 stands for plain linear filtering, 1 for mipmaps and 2 for mipmaps with anisotropy.
  const int filterLevel = q.mipmaps ? (q.anisotropy > 1 ? 2 : 1) : 0;
  if (!t.id) {
    // Made on a worker from the start (or read from the disk cache) with its levels filtered
    // on the CPU: a software driver spends tens of milliseconds filtering sRGB levels itself.
    TextureLevelsPtr img = ProceduralTextures::GetLevels(name);
    if (!img || img->levels.empty()) return white_;
    StartupTimeline::Span uploading("textureUpload");
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    for (size_t level = 0; level < img->levels.size(); ++level) {
      const Bitmap& b = img->levels[level];
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_SRGB8_ALPHA8, b.width, b.height, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, b.rgba.data());
    }
    // The chain may end before one pixel. Without naming its last level GL would expect the
    // smaller ones too and treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(img->levels.size() - 1));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  if (t.filterLevel != filterLevel) {
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, q.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (maxAnisotropy_ > 1)
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::clamp(q.anisotropy, 1.f, maxAnisotropy_));
    t.filterLevel = filterLevel;
  }
  return t.id;
}

// Gives the texture of a bitmap, uploaded once per colour space: the lowest bit of the key tells
// the sRGB copy from the plain one. A null or empty bitmap, or one whose bytes do not fit its
// size, gives white_; 2 x 2 pixels, for example, need exactly 16 bytes.
unsigned GlDevice::BitmapTextureFor(const BitmapPtr& bitmap, bool srgb) {
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0 ||
      bitmap->rgba.size() != static_cast<size_t>(bitmap->width) * bitmap->height * 4)
    return white_;
  // Bitmaps are immutable, so the address names the pixels while the bitmap lives; the weak
  // pointer tells a live entry from one whose bitmap died and whose address came back.
  BitmapTexture& t = bitmapTextures_[reinterpret_cast<uintptr_t>(bitmap.get()) | (srgb ? 1u : 0u)];
  if (t.id && t.source.lock() == bitmap) return t.id;
  StartupTimeline::Span uploading("lightmapUpload");
  // When a new bitmap has landed on a dead one's address, the old GL name is used again and its
  // pixels are replaced, so no texture is left behind.
  if (!t.id) glGenTextures(1, &t.id);
  t.source = bitmap;
  glBindTexture(GL_TEXTURE_2D, t.id);
  glTexImage2D(GL_TEXTURE_2D, 0, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, bitmap->width, bitmap->height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, bitmap->rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Light maps are atlases: a tile's edge must not bleed into the opposite side.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t.id;
}

// Needs the lit program in use, as the uniforms go to the current one. An index of -1 or past the
// list, or an entry without colour, turns baked light off, and a direction map counts only
// together with a colour map.
void GlDevice::BindLightmap(const FramePlan& plan, int index) {
  Program& p = *lit_;
  const FrameLightmap* map = index >= 0 && static_cast<size_t>(index) < plan.lightmaps.size()
                                 ? &plan.lightmaps[static_cast<size_t>(index)]
                                 : nullptr;
  const bool has = map && map->color;
  const bool dir = has && map->direction;
  glUniform1i(p["uHasLightmap"], has ? 1 : 0);
  glUniform1i(p["uHasLightmapDir"], dir ? 1 : 0);
  // The unit is chosen before BitmapTextureFor runs, because an upload in there binds to the
  // active unit and would otherwise replace the albedo texture on unit 0. Unit 0 is made active
  // again at the end, where DrawSceneInto binds its material textures.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, has ? BitmapTextureFor(map->color, true) : white_);
  glActiveTexture(GL_TEXTURE2);
  // Directions are data and not colour, so they are uploaded without sRGB decoding, which would
  // bend the values.
  glBindTexture(GL_TEXTURE_2D, dir ? BitmapTextureFor(map->direction, false) : white_);
  glActiveTexture(GL_TEXTURE0);
}

namespace {
// GLES always encodes into sRGB attachments; desktop GL only while this is on. Nothing but the
// scene pass writes to an sRGB target.
void SrgbWrites(bool on) {
#ifdef GL_FRAMEBUFFER_SRGB
  if (!platform::kGlEs) on ? glEnable(GL_FRAMEBUFFER_SRGB) : glDisable(GL_FRAMEBUFFER_SRGB);
#else
  (void)on;
#endif
}
}  // namespace

// Wrapping the pass here means that its early returns cannot leave sRGB encoding switched on for
// the passes that follow.
void GlDevice::DrawScene(const FramePlan& plan) {
  SrgbWrites(true);
  DrawSceneInto(plan);
  SrgbWrites(false);
}

// The per-frame uniforms the lit and creature programs share; `p` must be in use.
void GlDevice::SetFrameUniforms(Program& p, const FramePlan& plan) {
  const FrameUniforms& f = plan.frame;
  glUniformMatrix4fv(p["uViewProjection"], 1, GL_FALSE, &f.viewProjection[0][0]);
  glUniform3fv(p["uCameraPosition"], 1, &f.cameraPosition[0]);
  glUniform3fv(p["uAmbient"], 1, &f.ambient[0]);
  glUniform3fv(p["uFogColor"], 1, &f.fogColor[0]);
  // The third component is the switch; the creature shader applies fog only where it is above 0.5.
  glUniform3f(p["uFog"], f.fogStart, f.fogEnd, f.fog ? 1.f : 0.f);
  // Lights past the shader's array of 64 are not sent. An instance's light indices refer to this
  // same order, so the list must go up unsorted.
  const GLsizei n = static_cast<GLsizei>(std::min<size_t>(plan.lights.size(), kMaxFrameLights));
  if (n > 0) {
    // The shader takes three arrays instead of an array of structs, so the lights are split by
    // field. The block is skipped when there are no lights, because &pr[0] needs an element.
    std::vector<Vec4> pr(n), ci(n), dir(n);
    for (GLsizei i = 0; i < n; ++i) {
      pr[i] = plan.lights[i].positionRange;
      ci[i] = plan.lights[i].colorInner;
      dir[i] = plan.lights[i].directionOuter;
    }
    glUniform4fv(p["uLightPositionRange"], n, &pr[0][0]);
    glUniform4fv(p["uLightColorInner"], n, &ci[0][0]);
    glUniform4fv(p["uLightDirectionOuter"], n, &dir[0][0]);
  }
  // These units must match the ones BindLightmap and DrawSceneInto bind to. In a program without
  // one of these samplers the location is -1 and the call does nothing.
  glUniform1i(p["uAlbedoMap"], 0);
  glUniform1i(p["uLightmap"], 1);
  glUniform1i(p["uLightmapDir"], 2);
}

// frameSet belongs to the caller's loop over the batches: the first body of a frame sets the
// shared uniforms, and later ones rely on the program keeping them even while the lit program is
// used in between. If the program is not ready the body is left out, and the caller goes on with
// the next batch.
void GlDevice::DrawSkinned(const FramePlan& plan, const DrawBatch& b, bool& frameSet) {
  Program& p = *creature_;
  if (!ProgramReady(p)) {
    lastComplete_ = false;
    return;
  }
  glUseProgram(p.id);
  if (!frameSet) {
    SetFrameUniforms(p, plan);
    frameSet = true;
  }
  const Material& m = *b.material;
  // The material colour is stored as sRGB, while the shader calculates in linear light. Emission
  // is passed on as it is, since uRim is taken as linear.
  const Color albedo = SrgbToLinear(m.color);
  glUniform4fv(p["uAlbedo"], 1, &albedo[0]);
  glUniform3f(p["uRim"], m.emission.r, m.emission.g, m.emission.b);
  glUniform1f(p["uSmoothness"], std::clamp(m.smoothness, 0.f, 1.f));
  // A material without a shader, or with a negative surface number, is drawn as surface 0.
  glUniform1i(p["uSurface"], m.shader ? std::max(m.shader->surface, 0) : 0);
  // The cap keeps the upload inside the shader's array of 48. The test that follows makes sure the
  // plan really holds the range: a first bone of 96 with 24 bones needs at least 120 matrices.
  const int count = std::min(b.boneCount, shaders::kCreatureMaxBones);
  if (b.firstBone >= 0 && static_cast<size_t>(b.firstBone + count) <= plan.bones.size() && count > 0)
    glUniformMatrix4fv(p["uBones"], count, GL_FALSE, &plan.bones[static_cast<size_t>(b.firstBone)][0][0]);
  DrawInstances(b);
}

// A batch's mesh, drawn once per instance of it in the frame's instance buffer.
void GlDevice::DrawInstances(const DrawBatch& b) {
  const GpuMesh& g = MeshFor(b.mesh);
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // OpenGL 3.3 and ES 3.0 have no draw call that starts at a given instance, so the attribute
  // pointers are moved to the batch's first one instead: instance 5 begins at 5 * 96 = 480 bytes.
  const size_t base = static_cast<size_t>(b.firstInstance) * sizeof(DrawInstance);
  for (GLuint c = 0; c < 4; ++c)
    glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance), reinterpret_cast<void*>(base + 16 * c));
  glVertexAttribIPointer(7, 4, GL_UNSIGNED_INT, sizeof(DrawInstance), reinterpret_cast<void*>(base + 64));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                        reinterpret_cast<void*>(base + offsetof(DrawInstance, lightmapScaleOffset)));
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.instanceCount));
}

void GlDevice::DrawSceneInto(const FramePlan& plan) {
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_ ? msaaFbo_ : sceneFbo_);
  glViewport(0, 0, sceneW_, sceneH_);
  // glClear obeys both the scissor box and the depth mask, so both are reset before it; otherwise
  // parts of the last frame could stay.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(plan.clearColor.r, plan.clearColor.g, plan.clearColor.b, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Without a camera or batches the clear colour is the whole scene, and the post pass still runs
  // on it.
  if (!plan.hasCamera || plan.batches.empty()) return;
  // This also holds back the creatures: while the lit program is missing, no batch is drawn and
  // the scene stays at its clear colour.
  if (!ProgramReady(*lit_)) {
    lastComplete_ = lastDrewScene_ = false;
    return;
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Meshes face where cross(b - a, c - a) points in the engine's left-handed frame; the mirror
  // into GL's right-handed eye space turns that into clockwise.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);

  const size_t bytes = plan.instances.size() * sizeof(DrawInstance);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // The buffer at least doubles when it is too small and does not shrink, so slow growth does not
  // reallocate every frame. With room for 100 instances, 9600 bytes, a frame of 101 needs 9696 and
  // gets 19200.
  if (bytes > instanceCapacity_) {
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, instanceCapacity_, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, plan.instances.data());

  Program& p = *lit_;
  glUseProgram(p.id);
  SetFrameUniforms(p, plan);
  // Brings GL into line with boundLightmap starting at -1 below, so batches without a light map
  // need no further call.
  BindLightmap(plan, -1);

  // These variables mirror what is set in GL, so the loop changes state only where a batch differs
  // from the one before. That pays off because the plan sorts opaque batches by shader, material,
  // light map and mesh.
  const Material* bound = nullptr;
  int boundLightmap = -1;
  bool blending = false;
  bool creatureFrameSet = false, litInUse = true;
  for (const DrawBatch& b : plan.batches) {
    // Opaque batches come first, so this switches once per frame. Transparent ones are still
    // tested against depth but do not write it, so that one surface does not cut out another
    // behind or in front of it.
    if (b.transparent != blending) {
      blending = b.transparent;
      if (blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      }
    }
    // Both conditions are needed: a skinned mesh that comes without bones in the plan goes through
    // the lit program in its rest shape.
    if (b.firstBone >= 0 && b.mesh->skinned()) {
      DrawSkinned(plan, b, creatureFrameSet);
      litInUse = false;
      continue;
    }
    // Only the program has to be put back. Uniforms belong to their program and DrawSkinned binds
    // no textures, so bound and boundLightmap still tell the truth after a creature.
    if (!litInUse) {
      glUseProgram(p.id);
      litInUse = true;
    }
    if (b.material != bound) {
      bound = b.material;
      const Color albedo = SrgbToLinear(bound->color);
      glUniform4fv(p["uAlbedo"], 1, &albedo[0]);
      glUniform3f(p["uEmission"], bound->emission.r, bound->emission.g, bound->emission.b);
      glUniform1f(p["uSmoothness"], std::clamp(bound->smoothness, 0.f, 1.f));
      // A material without a shader counts as unlit.
      glUniform1i(p["uLit"], bound->shader && bound->shader->lit ? 1 : 0);
      glUniform2fv(p["uTextureScale"], 1, &bound->textureScale[0]);
      const bool textured = !bound->texture.empty();
      glUniform1i(p["uHasTexture"], textured ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, textured ? TextureFor(bound->texture, plan.quality) : white_);
    }
    if (b.lightmapIndex != boundLightmap) {
      boundLightmap = b.lightmapIndex;
      BindLightmap(plan, boundLightmap);
    }
    DrawInstances(b);
  }
  // Unbinding keeps later index-buffer binds from changing the last mesh's vertex array. Blending
  // and the depth mask return to the state the loop started from.
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void GlDevice::DrawPost(const FramePlan& plan) {
  // The post shader reads an ordinary texture, so the samples are first resolved into the one
  // behind sceneFbo_. Only colour is copied, as nothing after this needs depth.
  if (msaaFbo_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo_);
    glBlitFramebuffer(0, 0, sceneW_, sceneH_, 0, 0, sceneW_, sceneH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, finalFbo_);
  glViewport(0, 0, finalW_, finalH_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  Program& p = *post_;
  // Until the program is there the image is cleared to black, so no old picture shows, and the UI
  // can still be drawn over it. lastDrewScene_ drops too, because the scene did not reach the
  // image.
  if (!ProgramReady(p)) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    lastComplete_ = lastDrewScene_ = false;
    return;
  }
  glUseProgram(p.id);
  const PostUniforms& u = plan.post;
  glUniform1i(p["uScene"], 0);
  glUniform4fv(p["uVignetteColor"], 1, &u.vignetteColor[0]);
  glUniform4f(p["uVignette"], u.vignetteIntensity, u.vignetteSmoothness, u.vignetteCenter.x, u.vignetteCenter.y);
  glUniform1i(p["uGradingMode"], u.gradingMode);
  glUniform4fv(p["uColorFilter"], 1, &u.colorFilter[0]);
  glUniform1f(p["uExposure"], u.exposure);
  glUniform1f(p["uGamma"], u.gamma);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, sceneColor_);
  glBindVertexArray(emptyVao_);
  // Three vertices without attributes: the vertex shader has only the vertex number to make its
  // positions from.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

void GlDevice::DrawUi(const UiDrawList& ui) {
  if (ui.commands.empty() || ui.indices.empty()) return;
  // Sends up textures that are new or whose revision changed. An entry that is null, has the id 0,
  // has no area or holds too few bytes is passed over, and a copy uploaded earlier stays in use.
  for (const UiTexture* t : ui.textures) {
    if (!t || t->id == 0 || t->width <= 0 || t->height <= 0 ||
        t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4)
      continue;
    UiTex& g = uiTextures_[t->id];
    if (g.revision == t->revision && g.id) continue;
    StartupTimeline::Span uploading("uiTextureUpload");
    if (!g.id) glGenTextures(1, &g.id);
    glBindTexture(GL_TEXTURE_2D, g.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    g.revision = t->revision;
  }
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  const size_t vbytes = ui.vertices.size() * sizeof(UiVertex), ibytes = ui.indices.size() * sizeof(uint32_t);
  if (vbytes > uiVertexCapacity_) {
    uiVertexCapacity_ = std::max(vbytes, uiVertexCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, uiVertexCapacity_, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, ui.vertices.data());
  if (ibytes > uiIndexCapacity_) {
    uiIndexCapacity_ = std::max(ibytes, uiIndexCapacity_ * 2);
    // No bind is needed for this target, because the vertex array bound above brings uiIbo_ with
    // it.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, uiIndexCapacity_, nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, ui.indices.data());

  Program& p = *ui_;
  // The uploads above are already done at this point, so a program that is still building costs
  // only this frame's UI and no texture revision is missed.
  if (!ProgramReady(p)) {
    lastComplete_ = false;
    return;
  }
  glUseProgram(p.id);
  glUniform2f(p["uScreen"], static_cast<float>(finalW_), static_cast<float>(finalH_));
  glUniform1i(p["uTexture"], 0);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_BLEND);
  // Alpha gets its own factors so that the image stays opaque: half-transparent over opaque gives
  // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.5 * 0.5 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_SCISSOR_TEST);
  for (const UiDrawCommand& c : ui.commands) {
    // A command whose range runs past the index list is dropped, since the GPU would read outside
    // the buffer.
    if (c.indexCount == 0 || c.firstIndex + c.indexCount > ui.indices.size()) continue;
    auto it = uiTextures_.find(c.texture);
    // A command with texture 0, or one that was not uploaded, is drawn with the white pixel.
    glBindTexture(GL_TEXTURE_2D, c.texture != 0 && it != uiTextures_.end() ? it->second.id : white_);
    // The UI clips from the top left; GL scissors from the bottom left.
    const int x = static_cast<int>(std::max(0.f, c.clip.x));
    // Very large clip sizes are cut to a million first, because converting a float beyond the
    // range of int is undefined.
    const int w = static_cast<int>(std::min(c.clip.z, 1e6f));
    const int h = static_cast<int>(std::min(c.clip.w, 1e6f));
    // The lower edge counted from the bottom: in a window 1080 high, a clip at y 100 with height
    // 200 starts at 1080 - 100 - 200 = 780.
    const int y = finalH_ - static_cast<int>(std::max(0.f, c.clip.y)) - h;
    // glScissor raises an error for a negative width or height, so an inverted clip becomes an
    // empty one and hides its command.
    glScissor(x, std::max(y, -1000000), std::max(w, 0), std::max(h, 0));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<size_t>(c.firstIndex) * sizeof(uint32_t)));
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// The order of the passes is fixed, as each reads or draws over what the one before left in the
// targets.
void GlDevice::Submit(const FramePlan& plan, const UiDrawList* ui) {
  DriverAllocationScope unchecked;
  std::optional<StartupTimeline::Span> firstSubmit;
  // Only the first frame is timed. The optional keeps the span open until the function returns.
  if (frames_ == 0) firstSubmit.emplace("firstSubmit");
  // Both flags start out hopeful, and the passes lower them when a program is not ready.
  lastDrewScene_ = plan.hasCamera && !plan.batches.empty();
  lastComplete_ = true;
  if (frames_ > 0) StartProgram(*creature_);
  EnsureTargets(plan);
  DrawScene(plan);
  DrawPost(plan);
  if (ui) DrawUi(*ui);
  // To the window; the host swaps buffers after the frame.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, finalFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, finalW_, finalH_, 0, 0, finalW_, finalH_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  ++frames_;
  // Meshes nobody shows any more give their buffers back now and then.
  if (frames_ % 300 == 0) {
    // Erasing runs the GpuMesh destructor, which is fine here because the context is current
    // during Submit.
    std::erase_if(meshes_, [](const auto& kv) { return kv.second->source.expired(); });
    std::erase_if(bitmapTextures_, [](auto& kv) {
      if (!kv.second.source.expired()) return false;
      // These entries hold a bare GL name, so it has to be deleted before the entry goes.
      glDeleteTextures(1, &kv.second.id);
      return true;
    });
  }
  // In the browser, asking for the error waits until the GPU process has run every command
  // sent so far (with a software rasterizer, the whole frame's drawing) and so holds the page's
  // main thread for that long; WebGL reports its errors in the console by itself.
  if (!platform::kBrowser)
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
      // The count lasts for the whole process, so an error that returns every frame fills only
      // five lines of the log.
      static int reported = 0;
      if (reported++ < 5) Log::Error("GL error " + std::to_string(e) + " in a frame");
    }
}

// Copies the last finished image, UI included, as RGBA with the top row first. It gives false
// before the first frame, when there is nothing to read. glReadPixels waits for the GPU to finish,
// so this is costly during play.
bool GlDevice::ReadFrame(Bitmap& out) const {
  DriverAllocationScope unchecked;
  if (!frames_ || !finalFbo_) return false;
  out.width = finalW_;
  out.height = finalH_;
  out.rgba.resize(static_cast<size_t>(finalW_) * finalH_ * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, finalFbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<uint8_t> rows(out.rgba.size());
  glReadPixels(0, 0, finalW_, finalH_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  const size_t stride = static_cast<size_t>(finalW_) * 4;
  // GL delivers the bottom row first, so rows are copied in reverse: with a height of 720, output
  // row 0 comes from row 719.
  for (int y = 0; y < finalH_; ++y)
    std::memcpy(&out.rgba[y * stride], &rows[(finalH_ - 1 - y) * stride], stride);
  return true;
}

}  // namespace engine
