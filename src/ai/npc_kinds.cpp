// Reading NPC kinds from their JSON file, giving an NPC its kind, and building an NPC.
#include "ai/npc_kinds.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "ai/ai.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/navigation/navmesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/layers.h"
#include "shooter/npc_attack.h"
#include "shooter/npc_damage.h"

namespace velmora {
namespace {

using nlohmann::json;
// As an upper bound this still holds a value to what a float can store, so a larger double from
// the JSON is brought down before ApplySection casts it.
constexpr float kBig = std::numeric_limits<float>::max();

// A field a kind may set: where it lives on component C, and the range its value is held to.
template <class C>
struct Field {
    // The JSON key. ReadSection matches on it and ApplySection looks the field up by it again, so
    // it must be unique within a table.
    const char* name;
    // Real, Whole and Flag each set one of these three pointers and leave the others null. The
    // non-null one tells the readers which JSON type to accept and which member to write.
    float C::*real = nullptr;
    int C::*whole = nullptr;
    bool C::*flag = nullptr;
    // Both ends are inclusive. With the default low of 0, a negative number is raised to 0 unless
    // the field names its own lower bound.
    float low = 0, high = kBig;
};

template <class C>
Field<C> Real(const char* name, float C::*member, float low = 0, float high = kBig) {
    // The values are matched to Field's members by position, so reordering the members means
    // changing all three of these helpers.
    return {name, member, nullptr, nullptr, low, high};
}
template <class C>
Field<C> Whole(const char* name, int C::*member, float low = 0, float high = kBig) {
    return {name, nullptr, member, nullptr, low, high};
}
template <class C>
Field<C> Flag(const char* name, bool C::*member) {
    // ReadSection stores a switch as 0 or 1 without consulting the bounds, so they have no effect
    // here.
    return {name, nullptr, nullptr, member, 0, 1};
}

// The brain's tuning: what a scene sets per NPC. References, state and clips are not here.
const std::vector<Field<AI>>& BrainFields() {
    // Built on the first call and then handed out by reference. Reading and applying both use this
    // table, so a key accepted from the file is found again when it is applied. The trailing
    // numbers are the allowed range: a tauntVol of 1.4 is stored as 1, a walkSpeed of -2 as 0 and
    // a firstWaypoint of 0 as 1.
    static const std::vector<Field<AI>> fields = {
        Real<AI>("randomSpawnChance", &AI::randomSpawnChance, 0, 1),
        Real<AI>("runSpeed", &AI::runSpeed),
        Real<AI>("walkSpeed", &AI::walkSpeed),
        Real<AI>("walkAnimSpeed", &AI::walkAnimSpeed),
        Real<AI>("runAnimSpeed", &AI::runAnimSpeed),
        Real<AI>("idleYaw", &AI::idleYaw, -360, 360),
        Real<AI>("movingYaw", &AI::movingYaw, -360, 360),
        Whole<AI>("factionNum", &AI::factionNum, -kBig, kBig),
        Flag<AI>("ignoreFriendlyFire", &AI::ignoreFriendlyFire),
        Flag<AI>("huntPlayer", &AI::huntPlayer),
        Flag<AI>("patrolOnce", &AI::patrolOnce),
        Flag<AI>("walkOnPatrol", &AI::walkOnPatrol),
        Whole<AI>("firstWaypoint", &AI::firstWaypoint, 1),
        Flag<AI>("standWatch", &AI::standWatch),
        Flag<AI>("followOnUse", &AI::followOnUse),
        Real<AI>("pickNextDestDist", &AI::pickNextDestDist),
        Real<AI>("vocalVol", &AI::vocalVol, 0, 1),
        Whole<AI>("jokeActivate", &AI::jokeActivate),
        Flag<AI>("cancelAttackTaunt", &AI::cancelAttackTaunt),
        Real<AI>("tauntDelay", &AI::tauntDelay),
        Real<AI>("tauntChance", &AI::tauntChance, 0, 1),
        Real<AI>("tauntVol", &AI::tauntVol, 0, 1),
        Real<AI>("alertVol", &AI::alertVol, 0, 1),
        Real<AI>("footStepVol", &AI::footStepVol, 0, 1),
        Real<AI>("walkStepTime", &AI::walkStepTime),
        Real<AI>("runStepTime", &AI::runStepTime),
        Real<AI>("shootRange", &AI::shootRange),
        Real<AI>("attackRange", &AI::attackRange),
        Real<AI>("listenRange", &AI::listenRange),
        Real<AI>("shotDuration", &AI::shotDuration),
        Real<AI>("shootAnimSpeed", &AI::shootAnimSpeed),
        Real<AI>("sneakRangeMod", &AI::sneakRangeMod, 0, 1),
        Real<AI>("shootAngle", &AI::shootAngle, 0, 180),
        Real<AI>("delayShootTime", &AI::delayShootTime),
        Real<AI>("randShotDelay", &AI::randShotDelay),
        Real<AI>("eyeHeight", &AI::eyeHeight),
        Flag<AI>("drawDebugGizmos", &AI::drawDebugGizmos),
    };
    return fields;
}

const std::vector<Field<NpcAttack>>& AttackFields() {
    // bulletsPerClip also sets the starting bulletsLeft in ApplyNpcKind, so its lower bound of 0
    // holds for both.
    static const std::vector<Field<NpcAttack>> fields = {
        Real<NpcAttack>("damage", &NpcAttack::damage),
        Real<NpcAttack>("fireRate", &NpcAttack::fireRate),
        Real<NpcAttack>("range", &NpcAttack::range),
        Real<NpcAttack>("inaccuracy", &NpcAttack::inaccuracy, 0, 45),
        Whole<NpcAttack>("bulletsPerClip", &NpcAttack::bulletsPerClip),
        Real<NpcAttack>("reloadTime", &NpcAttack::reloadTime),
    };
    return fields;
}

const std::vector<Field<NpcDamage>>& DamageFields() {
    // hitPoints cannot be tuned below 1, while removeBodyDelay may go down to -1, so -5 becomes -1
    // and -1 itself passes unchanged.
    static const std::vector<Field<NpcDamage>> fields = {
        Real<NpcDamage>("hitPoints", &NpcDamage::hitPoints, 1),
        Real<NpcDamage>("headShotMultiplier", &NpcDamage::headShotMultiplier),
        Real<NpcDamage>("removeBodyDelay", &NpcDamage::removeBodyDelay, -1),
    };
    return fields;
}

const std::vector<Field<NavMeshAgent>>& AgentFields() {
    // radius and height given here replace the sizes BuildNpc derives from the kind's body,
    // because the section is applied after them. baseOffset is the one field of this table that
    // may be negative.
    static const std::vector<Field<NavMeshAgent>> fields = {
        Real<NavMeshAgent>("radius", &NavMeshAgent::radius, 0.05f, 5),
        Real<NavMeshAgent>("height", &NavMeshAgent::height, 0.1f, 10),
        Real<NavMeshAgent>("angularSpeed", &NavMeshAgent::angularSpeed),
        Real<NavMeshAgent>("stoppingDistance", &NavMeshAgent::stoppingDistance),
        Real<NavMeshAgent>("baseOffset", &NavMeshAgent::baseOffset, -kBig, kBig),
    };
    return fields;
}

// ParseNpcKinds takes an array of clip names for these fields. The names must match those in
// ClipListMember: one missing there would be parsed and stored but would not reach the AI.
const std::vector<std::string>& ClipListFields() {
    static const std::vector<std::string> fields = {"footSteps", "tauntSnds", "alertSnds"};
    return fields;
}

const std::vector<std::string>& ClipFields() {
    // "fireSnd" is the attack's gunfire; the others are the brain's.
    static const std::vector<std::string> fields = {"stayFx1",   "stayFx2",   "followFx1",
                                                    "followFx2", "moveToFx1", "moveToFx2",
                                                    "jokeFx",    "jokeFx2",   "fireSnd"};
    return fields;
}

// Gives the AI member for a single-clip field, or null when the name is no such field. The list
// fields and "fireSnd" give null, which lets ApplyNpcKind try each sound entry here without
// sorting the entries first.
AudioClipPtr AI::*ClipMember(std::string_view field) {
    if (field == "stayFx1") return &AI::stayFx1;
    if (field == "stayFx2") return &AI::stayFx2;
    if (field == "followFx1") return &AI::followFx1;
    if (field == "followFx2") return &AI::followFx2;
    if (field == "moveToFx1") return &AI::moveToFx1;
    if (field == "moveToFx2") return &AI::moveToFx2;
    if (field == "jokeFx") return &AI::jokeFx;
    if (field == "jokeFx2") return &AI::jokeFx2;
    return nullptr;
}

// The counterpart of ClipMember for fields that hold several clips. The two share no name, so an
// entry matches at most one of them.
std::vector<AudioClipPtr> AI::*ClipListMember(std::string_view field) {
    if (field == "footSteps") return &AI::footSteps;
    if (field == "tauntSnds") return &AI::tauntSnds;
    if (field == "alertSnds") return &AI::alertSnds;
    return nullptr;
}

// Uses the stream's default six significant digits, so a log line shows 0.5 rather than 0.500000,
// and an unbounded upper limit as 3.40282e+38.
std::string Format(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

void Warn(const std::string& where, const std::string& what) {
    Debug::LogWarning("npcs.json: " + where + ": " + what);
}

// Reads one section ("brain", "attack", ...) of a kind into checked settings.
template <class C>
std::vector<NpcSetting> ReadSection(const json& kind, const char* section,
                                    const std::vector<Field<C>>& fields, const std::string& kindName) {
    // Holds just the fields that passed their checks. A field that is missing or refused gets no
    // entry, and that is how "the default stays": ApplySection has nothing to write for it.
    std::vector<NpcSetting> settings;
    auto it = kind.find(section);
    // A kind may leave a whole section out; that is not logged.
    if (it == kind.end()) return settings;
    const std::string where = kindName + "." + section;
    if (!it->is_object()) {
        Warn(where, "must be an object; it is left out");
        return settings;
    }
    // nlohmann::json keeps an object's keys sorted, so the settings come out in key order. Each
    // one writes its own member, so the order does not change the result.
    for (auto item = it->begin(); item != it->end(); ++item) {
        const std::string& key = item.key();
        const json& value = item.value();
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const Field<C>& f) { return key == f.name; });
        if (field == fields.end()) {
            Warn(where, "has no field \"" + key + "\"; it is left out");
            continue;
        }
        // A double carries all three kinds of value: it holds a float or a 32-bit int exactly, and
        // a switch as 0 or 1.
        double v = 0;
        if (field->flag) {
            // The JSON type must match exactly; a 0 or 1 is refused for a switch.
            if (!value.is_boolean()) {
                Warn(where, "\"" + key + "\" must be true or false; the default stays");
                continue;
            }
            v = value.get<bool>() ? 1 : 0;
        } else {
            // A whole field takes JSON integers alone, so 3 passes and 3.0 does not. A real field
            // takes both forms.
            const bool fits = field->whole ? value.is_number_integer() : value.is_number();
            // The type test must come first: get<double>() throws on a string or an object, and
            // the short circuit keeps it from being reached.
            if (!fits || !std::isfinite(value.get<double>())) {
                Warn(where, "\"" + key + "\" must be " + (field->whole ? "a whole number" : "a number") +
                                "; the default stays");
                continue;
            }
            v = value.get<double>();
            // The bounds are widened to double so that the comparison below sees the number as the
            // file gave it. A tauntChance of 1.5 with the range 0..1 gives held = 1, which differs
            // from v, so it is logged and stored as 1.
            const double held =
                std::clamp(v, static_cast<double>(field->low), static_cast<double>(field->high));
            if (held != v) {
                Warn(where, "\"" + key + "\" is outside " + Format(field->low) + ".." + Format(field->high) +
                                "; it is taken as " + Format(held));
                v = held;
            }
        }
        settings.push_back({key, v});
    }
    return settings;
}

template <class C>
void ApplySection(const std::vector<NpcSetting>& settings, const std::vector<Field<C>>& fields, C& target) {
    // Writes the members the settings name and leaves the rest of the component as it was, so
    // defaults or earlier values survive a kind that does not mention them.
    for (const NpcSetting& s : settings) {
        const auto field =
            std::find_if(fields.begin(), fields.end(), [&](const Field<C>& f) { return s.field == f.name; });
        // ReadSection stores names from the same table, but NpcKind's vectors are public and can
        // be filled by other code, so an unknown name is skipped.
        if (field == fields.end()) continue;
        if (field->real) target.*(field->real) = static_cast<float>(s.value);
        if (field->whole) target.*(field->whole) = static_cast<int>(s.value);
        if (field->flag) target.*(field->flag) = s.value != 0;
    }
}

// A null result means no animation. Both ways to fail are logged under the kind's name, and the
// caller keeps the kind itself.
std::shared_ptr<const AnimatorController> ReadController(const std::filesystem::path& file,
                                                         const std::string& where) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Warn(where, "cannot read the animator \"" + file.string() + "\"; the NPC is not animated");
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    auto controller = AnimatorController::Parse(text.str(), &error);
    if (!controller) {
        Warn(where,
             "the animator \"" + file.string() + "\" is not usable (" + error + "); the NPC is not animated");
        return nullptr;
    }
    // Shared and const: ApplyNpcKind hands this one controller to each NPC of the kind instead of
    // parsing the file again.
    return std::make_shared<const AnimatorController>(std::move(*controller));
}

}  // namespace

const std::vector<AudioClipPtr>& NpcKind::Sounds(std::string_view field) const {
    // Gives a missing field something to refer to, since the method returns a reference. For a
    // field that exists, the reference points into this kind and lasts no longer than its
    // `sounds`.
    static const std::vector<AudioClipPtr> none;
    for (const auto& [name, clips] : sounds)
        if (name == field) return clips;
    return none;
}

// The name must match exactly, including case. The pointer leads into `kinds`, so adding to or
// destroying that vector makes it invalid.
const NpcKind* NpcKinds::Find(std::string_view name) const {
    for (const NpcKind& k : kinds)
        if (k.name == name) return &k;
    return nullptr;
}

std::filesystem::path DefaultNpcKindsFile() {
    // The folder is fixed when the program is built, through the macro, and does not depend on the
    // working directory.
    return std::filesystem::path(VELMORA_ASSETS_DIR) / "npcs.json";
}

NpcKinds ParseNpcKinds(std::string_view text, const std::filesystem::path& folder) {
    NpcKinds result;
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check turns into an empty result.
    const json root = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        Debug::LogWarning("npcs.json is not a JSON object; no NPC kinds are known");
        return result;
    }

    // The clip table: names and lengths in seconds.
    if (auto clips = root.find("clips"); clips != root.end() && clips->is_object()) {
        // The clips have to be read before the kinds, because clipNamed looks names up in the
        // table filled here.
        for (const auto& [name, length] : clips->items()) {
            // A bad length costs just the length: the clip is still added with 0 seconds, so kinds
            // that name it can find it.
            float seconds = 0;
            if (length.is_number() && std::isfinite(length.get<double>()) && length.get<double>() >= 0)
                seconds = length.get<float>();
            else
                Warn("clips", "\"" + name + "\" needs a length in seconds (0 or more); it is taken as 0");
            result.clips.push_back(std::make_shared<AudioClip>(AudioClip{name, seconds, {}}));
        }
    }
    // Returns the shared clip from the table, so two kinds that name the same clip hold the same
    // object. An unlisted name is logged and gives null, which the callers below check before
    // storing.
    auto clipNamed = [&](const std::string& name, const std::string& where) -> AudioClipPtr {
        for (const AudioClipPtr& c : result.clips)
            if (c->name == name) return c;
        Warn(where, "names the clip \"" + name + "\", which \"clips\" does not list; it is left out");
        return nullptr;
    };

    auto kinds = root.find("kinds");
    // The clips read so far are still in the result that is returned here.
    if (kinds == root.end() || !kinds->is_object()) {
        Debug::LogWarning("npcs.json has no \"kinds\" object; no NPC kinds are known");
        return result;
    }
    for (const auto& [name, data] : kinds->items()) {
        // A malformed kind is dropped by itself; the loop goes on with the next one.
        if (!data.is_object()) {
            Warn(name, "must be an object; the kind is left out");
            continue;
        }
        NpcKind kind;
        kind.name = name;
        kind.brain = ReadSection(data, "brain", BrainFields(), name);
        kind.attack = ReadSection(data, "attack", AttackFields(), name);
        kind.damage = ReadSection(data, "damage", DamageFields(), name);
        kind.agent = ReadSection(data, "agent", AgentFields(), name);

        // Without a body object the defaults in NpcKind stay: 1.8 high, 0.35 body radius and 0.15
        // head radius.
        if (auto body = data.find("body"); body != data.end() && body->is_object()) {
            const std::string& kindName = name;  // clang 14 cannot capture a structured binding
            // Leaves `into` untouched when the key is absent or not a number. Unlike ReadSection
            // it clamps without a log line, so a height of 9 quietly becomes 5.
            auto read = [&](const char* key, float& into, float low, float high) {
                auto it = body->find(key);
                if (it == body->end()) return;
                if (!it->is_number() || !std::isfinite(it->get<double>())) {
                    Warn(kindName + ".body",
                         std::string("\"") + key + "\" must be a number; the default stays");
                    return;
                }
                into = std::clamp(it->get<float>(), low, high);
            };
            read("height", kind.bodyHeight, 0.3f, 5);
            read("radius", kind.bodyRadius, 0.05f, 2);
            read("headRadius", kind.headRadius, 0.02f, 1);
        }

        if (auto sounds = data.find("sounds"); sounds != data.end() && sounds->is_object()) {
            const std::string where = name + ".sounds";
            for (const auto& [field, value] : sounds->items()) {
                // The two tables share no name, so at most one of these is true, and it decides
                // whether an array or a single string is expected.
                const bool list = std::count(ClipListFields().begin(), ClipListFields().end(), field) > 0;
                const bool single = std::count(ClipFields().begin(), ClipFields().end(), field) > 0;
                if (!list && !single) {
                    Warn(where, "has no sound field \"" + field + "\"; it is left out");
                    continue;
                }
                std::vector<AudioClipPtr> clips;
                if (list && value.is_array()) {
                    // The clips keep the order of the file. An entry that is not a string is
                    // passed over without a log line, while an unlisted name is logged by
                    // clipNamed.
                    for (const json& entry : value)
                        if (entry.is_string())
                            if (AudioClipPtr c = clipNamed(entry.get<std::string>(), where))
                                clips.push_back(c);
                } else if (single && value.is_string()) {
                    if (AudioClipPtr c = clipNamed(value.get<std::string>(), where)) clips.push_back(c);
                } else {
                    Warn(where, "\"" + field + "\" must be " +
                                    (list ? "a list of clip names" : "a clip name") + "; it is left out");
                    // A value of the wrong shape adds no entry at all, so the NPC keeps whatever
                    // clips it already had in that field.
                    continue;
                }
                // Stored even when no clip was found. For an AI field the empty entry then clears
                // what the NPC had: a jokeFx naming an unlisted clip ends up null. ApplyNpcKind
                // treats "fireSnd" differently and ignores an empty entry.
                kind.sounds.emplace_back(field, std::move(clips));
            }
        }

        if (auto animator = data.find("animator"); animator != data.end()) {
            if (animator->is_string()) {
                // The name is kept even if reading the file fails, so a kind can have an
                // animatorFile and a null animator.
                kind.animatorFile = animator->get<std::string>();
                kind.animator = ReadController(folder / kind.animatorFile, name);
            } else {
                Warn(name, "\"animator\" must be a file name; the NPC is not animated");
            }
        }
        result.kinds.push_back(std::move(kind));
    }
    return result;
}

NpcKinds LoadNpcKinds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Debug::LogWarning("Cannot read the NPC kinds file \"" + file.string() + "\"; no NPC kinds are known");
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Animator names are resolved against the folder of this JSON file. The temporary string lives
    // until the call returns, and the parser copies what it keeps.
    return ParseNpcKinds(text.str(), file.parent_path());
}

void ApplyNpcKind(const NpcKind& kind, GameObject& npc) {
    AI* brain = npc.GetComponent<AI>();
    if (brain) {
        ApplySection(kind.brain, BrainFields(), *brain);
        // Each entry is tried as a list and as a single clip. "fireSnd" matches neither and is
        // picked up by the attack block below.
        for (const auto& [field, clips] : kind.sounds) {
            if (auto list = ClipListMember(field)) (*brain).*list = clips;
            if (auto single = ClipMember(field)) (*brain).*single = clips.empty() ? nullptr : clips.front();
        }
    }
    if (auto* attack = npc.GetComponent<NpcAttack>()) {
        ApplySection(kind.attack, AttackFields(), *attack);
        // Must follow ApplySection, which may have changed bulletsPerClip: a kind with 12 per clip
        // starts with 12 bullets, not with the component's default.
        attack->bulletsLeft = attack->bulletsPerClip;
        for (const auto& [field, clips] : kind.sounds)
            if (field == "fireSnd" && !clips.empty()) attack->fireSnd = clips.front();
        // A source that is already set is kept, so applying a kind again does not add a second
        // one. The clip may also have been on the component before, without the kind naming one.
        if (attack->fireSnd && !attack->fireFx) {
            // Gunfire carries much further than a voice.
            auto* source = npc.AddComponent<AudioSource>();
            // Set before the component wakes when called inside Engine::Instantiate, so that
            // building the NPC does not fire a shot sound.
            source->playOnAwake = false;
            source->spatialBlend = 1;
            source->dopplerLevel = 0;
            // Under the mixer's inverse rolloff (DistanceGain) the shot is at full gain up to 3,
            // at 0.1 at a distance of 30, and from 80 outwards it stays at 3/80, about 0.04.
            source->minDistance = 3;
            source->maxDistance = 80;
            attack->fireFx = source;
        }
    }
    if (auto* damage = npc.GetComponent<NpcDamage>()) ApplySection(kind.damage, DamageFields(), *damage);
    if (auto* agent = npc.GetComponent<NavMeshAgent>()) ApplySection(kind.agent, AgentFields(), *agent);
    // A kind without a usable animator leaves the controller already on the model in place.
    if (kind.animator) {
        // Without a brain, or when the brain names no animated object, the search for an Animator
        // starts at the NPC itself.
        GameObject* model = brain && brain->objectWithAnims ? brain->objectWithAnims.Get() : &npc;
        if (auto* animator = model->GetComponentInChildren<Animator>(true))
            animator->controller = kind.animator;
    }
}

AI* BuildNpc(Engine& engine, const NpcKind& kind, const std::string& name, Vec3 feet, Quat rotation,
             GameObject* parent) {
    // Filled in by the callback below, which has to return the root object to Instantiate and so
    // cannot return the brain.
    AI* brain = nullptr;
    engine.Instantiate([&](Engine& e) {
        GameObject* root = e.CreateObject(name, parent);
        // The layer is set on the root, the head and the model one by one, so a further child
        // object would need its own line.
        root->layer = Layers::Enemy;
        root->transform.SetPosition(feet);
        root->transform.SetRotation(rotation);

        // The components must all be in place before ApplyNpcKind at the end, since it looks them
        // up and skips those it does not find.
        brain = root->AddComponent<AI>();
        auto* agent = root->AddComponent<NavMeshAgent>();
        agent->height = kind.bodyHeight;
        // The agent is a little wider than the collider, 0.40 for the default body radius of 0.35,
        // which leaves a margin to walls when it finds a path.
        agent->radius = kind.bodyRadius + 0.05f;
        root->AddComponent<NpcAttack>();
        auto* damage = root->AddComponent<NpcDamage>();
        auto* body = root->AddComponent<CapsuleCollider>();
        const float headTop = kind.bodyHeight;
        // The capsule reaches from the feet to the underside of the head: 1.8 - 2 * 0.15 = 1.5 by
        // default. The second term keeps it at least as tall as its own two round ends, 0.7 for a
        // radius of 0.35.
        const float bodyHeight = std::max(headTop - 2 * kind.headRadius, 2 * kind.bodyRadius);
        body->SetRadius(kind.bodyRadius);
        body->SetHeight(bodyHeight);
        // Centred at half its height, so its lower end rests at the root's origin, which is placed
        // at `feet`.
        body->SetCenter({0, bodyHeight * 0.5f, 0});

        GameObject* head = e.CreateObject("Head", root);
        head->layer = Layers::Enemy;
        // By default the centre is at 1.65, so the sphere spans 1.5 to 1.8 and begins where the
        // body capsule ends.
        head->transform.SetLocalPosition({0, headTop - kind.headRadius, 0});
        auto* headCollider = head->AddComponent<SphereCollider>();
        headCollider->SetRadius(kind.headRadius);
        damage->headCollider = headCollider;

        GameObject* model = e.CreateObject("Model", root);
        model->layer = Layers::Enemy;
        model->AddComponent<Animator>();
        // ApplyNpcKind finds the Animator through this reference, so it has to be set before that
        // call.
        brain->objectWithAnims = model;
        // The eyes sit just under the top of the head unless the kind says otherwise.
        brain->eyeHeight = headTop - kind.headRadius;

        // Comes last so that the kind's own numbers win over the derived ones: an eyeHeight in
        // "brain", or a radius or height in "agent", replaces what was set above. The colliders
        // keep the body's sizes.
        ApplyNpcKind(kind, *root);
        return root;
    });
    return brain;
}

}  // namespace velmora
