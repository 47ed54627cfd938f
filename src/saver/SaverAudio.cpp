#include "saver/SaverAudio.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QEvent>

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/Error.h"
#include "shell/PackageFiles.h"

namespace cv {

namespace {

// ALSA's error handler type: (file, line, function, err, fmt, ...).
extern "C" void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceSoundSystemMessages() {
  // SDL opens the library by its soname later; the handle here is the same library, so the
  // handler set now stays in force. The handle is kept for the life of the process.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&DropAlsaMessage);
}


namespace {

// SDL and SDL_mixer are opened when the first sound or track needs them, not linked: their
// loading and the libraries they bring (decoders, sound servers) would otherwise delay every
// start of the program, also the configuration windows and shows that play nothing.
struct MixerLibrary {
  decltype(&::SDL_SetHint) SetHint = nullptr;
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&::SDL_GetError) GetError = nullptr;
  decltype(&::SDL_RWFromFile) RWFromFile = nullptr;
  decltype(&::Mix_Init) Init = nullptr;
  decltype(&::Mix_Quit) Quit = nullptr;
  decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&::Mix_ReserveChannels) ReserveChannels = nullptr;
  decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&::Mix_HaltMusic) HaltMusic = nullptr;
  decltype(&::Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&::Mix_LoadMUS) LoadMUS = nullptr;
  decltype(&::Mix_FreeMusic) FreeMusic = nullptr;
  decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&::Mix_Playing) Playing = nullptr;
  decltype(&::Mix_PlayingMusic) PlayingMusic = nullptr;
  decltype(&::Mix_HookMusicFinished) HookMusicFinished = nullptr;
  decltype(&::Mix_PlayMusic) PlayMusic = nullptr;
};

template <class F>
bool Resolve(void* library, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(library, name));
  return f != nullptr;
}

// The libraries, opened once and kept for the rest of the process (SDL cannot be unloaded
// safely while its threads may run); null when they are missing, which is silence.
const MixerLibrary* Mixer() {
  static const MixerLibrary* const loaded = []() -> const MixerLibrary* {
    void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    void* sdl = mixer ? dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!sdl) return nullptr;
    static MixerLibrary m;
    const bool all = Resolve(sdl, "SDL_SetHint", m.SetHint) && Resolve(sdl, "SDL_InitSubSystem", m.InitSubSystem) &&
                     Resolve(sdl, "SDL_QuitSubSystem", m.QuitSubSystem) && Resolve(sdl, "SDL_GetError", m.GetError) &&
                     Resolve(sdl, "SDL_RWFromFile", m.RWFromFile) && Resolve(mixer, "Mix_Init", m.Init) &&
                     Resolve(mixer, "Mix_Quit", m.Quit) && Resolve(mixer, "Mix_OpenAudio", m.OpenAudio) &&
                     Resolve(mixer, "Mix_CloseAudio", m.CloseAudio) &&
                     Resolve(mixer, "Mix_AllocateChannels", m.AllocateChannels) &&
                     Resolve(mixer, "Mix_ReserveChannels", m.ReserveChannels) &&
                     Resolve(mixer, "Mix_HaltChannel", m.HaltChannel) && Resolve(mixer, "Mix_HaltMusic", m.HaltMusic) &&
                     Resolve(mixer, "Mix_LoadWAV_RW", m.LoadWAV_RW) && Resolve(mixer, "Mix_FreeChunk", m.FreeChunk) &&
                     Resolve(mixer, "Mix_LoadMUS", m.LoadMUS) && Resolve(mixer, "Mix_FreeMusic", m.FreeMusic) &&
                     Resolve(mixer, "Mix_PlayChannelTimed", m.PlayChannelTimed) &&
                     Resolve(mixer, "Mix_Playing", m.Playing) && Resolve(mixer, "Mix_PlayingMusic", m.PlayingMusic) &&
                     Resolve(mixer, "Mix_HookMusicFinished", m.HookMusicFinished) &&
                     Resolve(mixer, "Mix_PlayMusic", m.PlayMusic);
    return all ? &m : nullptr;
  }();
  return loaded;
}

// Only called once the library is known to be loaded (an open device or a live chunk or
// track).
const MixerLibrary& Mix() { return *Mixer(); }

// "<what>: <the library's reason>", what made from a marked pattern and a file name.
Error MixerError(const char* pattern, const std::string& file) {
  return Error::Format(pattern, {file, Mixer() ? Mix().GetError()
                                                : CV_TR_NOOP("Error", "the SDL_mixer library cannot be loaded")});
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The file-name part of a stored name: the text after its last '\', '/' or ':'; empty for
// "." and ".." so that a folder plus the result never leaves the folder.
std::string BaseName(const std::string& name) {
  const auto pos = name.find_last_of("\\/:");
  std::string base = pos == std::string::npos ? name : name.substr(pos + 1);
  if (base == "." || base == "..") base.clear();
  return base;
}

// The posted end-of-track event.
const QEvent::Type kMusicEndedEvent = static_cast<QEvent::Type>(QEvent::User + 0x3c1);

// The player that receives the end-of-track event. It has to live outside any object:
// Mix_HookMusicFinished takes a plain function with no user-data pointer, and SDL_mixer has
// one music stream per process anyway. The mutex keeps the hook from posting to a player
// that is being destroyed.
std::mutex g_playerMutex;
QObject* g_player = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Device

AudioOutput::~AudioOutput() {
  if (opener_.joinable()) opener_.join();
  if (open_) {
    const MixerLibrary& m = Mix();
    m.HaltChannel(-1);
    m.HaltMusic();
    m.CloseAudio();
    m.Quit();
    m.QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioOutput::OpenInBackground() {
  if (open_ || failed_ || opener_.joinable()) return;
  opener_ = std::thread([this] { Open(); });
}

bool AudioOutput::Ensure() {
  if (opener_.joinable()) opener_.join();
  if (!open_ && !failed_) Open();
  return open_;
}

void AudioOutput::Open() {
  const MixerLibrary* m = Mixer();
  if (!m) {
    failed_ = true;
    return;
  }
  // The audio subsystem brings SDL's event subsystem with it, which would otherwise catch
  // SIGINT and SIGTERM for an event queue nobody reads: the signals that end a show would
  // then be lost.
  m->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (m->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    failed_ = true;
    return;
  }
  m->Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (m->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    m->Quit();
    m->QuitSubSystem(SDL_INIT_AUDIO);
    failed_ = true;
    return;
  }
  m->AllocateChannels(8);
  m->ReserveChannels(1);  // kWaterChannel is never taken by anything else
  open_ = true;
}

// ---------------------------------------------------------------------------------------------
// RAII wrappers

MixChunk::MixChunk(const std::string& path) {
  if (const MixerLibrary* m = Mixer()) chunk_ = m->LoadWAV_RW(m->RWFromFile(path.c_str(), "rb"), 1);
  if (!chunk_) throw MixerError(CV_TR_NOOP("Error", "Cannot play %1: %2"), path);
}

MixChunk::~MixChunk() {
  if (chunk_) Mix().FreeChunk(chunk_);
}

MixChunk& MixChunk::operator=(MixChunk&& o) noexcept {
  if (this != &o) {
    if (chunk_) Mix().FreeChunk(chunk_);
    chunk_ = std::exchange(o.chunk_, nullptr);
  }
  return *this;
}

MixMusic::MixMusic(const std::string& path) {
  if (const MixerLibrary* m = Mixer()) music_ = m->LoadMUS(path.c_str());
  if (!music_) throw MixerError(CV_TR_NOOP("Error", "Cannot open %1: %2"), path);
}

MixMusic::~MixMusic() {
  if (music_) Mix().FreeMusic(music_);
}

MixMusic& MixMusic::operator=(MixMusic&& o) noexcept {
  if (this != &o) {
    if (music_) Mix().FreeMusic(music_);
    music_ = std::exchange(o.music_, nullptr);
  }
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Water sound

WaterSound::~WaterSound() { StopWaterSound(); }

void WaterSound::PlayWaterSound(const std::string& path) {
  if (path != LastSound) {
    // A new sound replaces the one playing, also when the new one cannot be played.
    StopWaterSound();
    if (IsRegularFile(path) && audio_.Ensure()) {
      try {
        chunk_ = MixChunk(path);
        if (Mix().PlayChannelTimed(AudioOutput::kWaterChannel, chunk_.get(), -1, -1) >= 0) ++starts_;
      } catch (const std::exception&) {
        // An unplayable file is silence, never a failure of the show.
      }
    }
  }
  LastSound = path;
}

void WaterSound::StopWaterSound() {
  if (audio_.IsOpen()) Mix().HaltChannel(AudioOutput::kWaterChannel);
  chunk_ = MixChunk();
}

bool WaterSound::Playing() const {
  return audio_.IsOpen() && chunk_ && Mix().Playing(AudioOutput::kWaterChannel) != 0;
}

std::string ResolveWaterSound(const std::string& name, const std::string& workFolder,
                              const std::string& installFolder, const std::string& programFolder) {
  // A sound of the content package is written into the work folder when first looked up; one
  // that cannot be written (a full disk) is a sound not found, never a failure of the show.
  auto available = [](const std::string& path) {
    try {
      return IsRegularFile(MaterializeContentFile(path));
    } catch (const std::exception&) {
      return false;
    }
  };
  if (available(name)) return name;
  const std::string base = BaseName(name);
  if (base.empty()) return std::string();
  for (const std::string& candidate :
       {workFolder + base, installFolder + "sounds/" + base}) {
    if (available(candidate)) return candidate;
  }
  return programFolder + "sounds/" + base;
}

// ---------------------------------------------------------------------------------------------
// Music

std::vector<std::string> BuildMusicList(const std::string& musicFile,
                                        const std::string& workFolder) {
  std::vector<std::string> list;
  std::string text = musicFile + ";";
  while (!text.empty()) {
    const auto pos = text.find(';');
    std::string part = text.substr(0, pos);
    text.erase(0, pos + 1);
    if (part.empty()) continue;
    if (part.find_first_of("\\/:") == std::string::npos) part = workFolder + part;
    list.push_back(std::move(part));
  }
  return list;
}

MusicPlayer::MusicPlayer(AudioOutput& audio, std::vector<std::string> tracks, int musicMode,
                           std::mt19937& rng)
    : audio_(audio), tracks_(std::move(tracks)), mode_(musicMode), rng_(rng) {}

MusicPlayer::~MusicPlayer() {
  {
    std::lock_guard lock(g_playerMutex);
    if (g_player == this) g_player = nullptr;
  }
  if (audio_.IsOpen()) {
    Mix().HookMusicFinished(nullptr);
    Mix().HaltMusic();
  }
}

void MusicPlayer::FinishedHook() {
  // Runs on the mixer's thread: post and return, nothing else.
  std::lock_guard lock(g_playerMutex);
  if (g_player) QCoreApplication::postEvent(g_player, new QEvent(kMusicEndedEvent));
}

void MusicPlayer::OpenAndPlay() {
  if (index_ < 0 || index_ >= static_cast<int>(tracks_.size())) {
    throw Error(CV_TR_NOOP("Error", "No music track"));
  }
  if (!audio_.Ensure()) return;  // no device: silence
  music_ = MixMusic();
  music_ = MixMusic(MaterializeContentFile(tracks_[static_cast<size_t>(index_)]));
  {
    std::lock_guard lock(g_playerMutex);
    g_player = this;
  }
  Mix().HookMusicFinished(&MusicPlayer::FinishedHook);
  if (Mix().PlayMusic(music_.get(), 1) != 0) {
    throw MixerError(CV_TR_NOOP("Error", "Cannot play %1: %2"), tracks_[static_cast<size_t>(index_)]);
  }
}

void MusicPlayer::Start() {
  if (tracks_.empty()) return;
  index_ = -1;
  index_ = NextIndex(index_, static_cast<int>(tracks_.size()), mode_ == 0, rng_);
  try {
    OpenAndPlay();
  } catch (const std::exception&) {
    music_ = MixMusic();  // no music for this run
  }
}

bool MusicPlayer::Playing() const { return music_ && audio_.IsOpen() && Mix().PlayingMusic() != 0; }

void MusicPlayer::MediaPlayerNotify() {
  if (!music_ || Playing()) return;  // not the end of a track
  index_ = NextIndex(index_, static_cast<int>(tracks_.size()), mode_ == 0, rng_);
  music_ = MixMusic();
  OpenAndPlay();
}

bool MusicPlayer::event(QEvent* e) {
  if (e->type() != kMusicEndedEvent) return QObject::event(e);
  std::string error;
  try {
    MediaPlayerNotify();
  } catch (const std::exception& ex) {
    music_ = MixMusic();  // the player stays closed: the music ends, the show goes on
    error = ex.what();
  }
  if (OnNotified) OnNotified(error);
  return true;
}

}  // namespace cv
