#include "relay/discovery/pac_engine.h"

#include "relay/discovery/pac_log.h"
#include "relay/discovery/pac_natives.h"

#include <js/CallAndConstruct.h>
#include <js/CompilationAndEvaluation.h>
#include <js/Context.h>
#include <js/Conversions.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>
#include <jsapi.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace {

constexpr const char *kScriptFileName = "proxy.pac";

// Every run gets a thread of its own with a known stack, so deep recursion in a script
// ends in a script error at the quota instead of overrunning the caller's stack.
constexpr std::size_t kEngineThreadStack = 16u << 20;
constexpr std::size_t kEngineStackQuota = kEngineThreadStack - (512u << 10);
// How often the watchdog repeats its stop request until the script has ended.
constexpr std::chrono::milliseconds kStopRepeat{200};

// The engine is started once and cannot be started again after its shutdown.
enum class EngineState { NotStarted, Running, ShutDown };
std::atomic<EngineState> gEngineState{EngineState::NotStarted};

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr,
                              nullptr};

struct EngineRun {
    EngineRun(const PacProgram &program, const std::string &serverHost, const PacServices &services,
              const PacRunLimits &limits)
        : program(program), serverHost(serverHost), services(services), limits(limits) {}

    const PacProgram &program;
    const std::string &serverHost;
    const PacServices &services;
    const PacRunLimits &limits;

    std::mutex mutex;
    std::condition_variable finished;
    JSContext *cx = nullptr; // set while the script may run, under `mutex`
    bool done = false;
    std::atomic<bool> stopRequested{false};
    std::optional<std::string> answer;
};

// The engine also calls interrupt callbacks for its own reasons; only the watchdog's
// request stops the script.
thread_local const std::atomic<bool> *tStopRequested = nullptr;

bool ContinueAfterInterrupt(JSContext *) {
    return !(tStopRequested && tStopRequested->load());
}

void ReportFailure(JSContext *cx, const EngineRun &run, const char *what) {
    if (JS_IsExceptionPending(cx)) {
        JS::ExceptionStack exception(cx);
        if (JS::StealPendingExceptionStack(cx, &exception)) {
            JS::ErrorReportBuilder report(cx);
            if (report.init(cx, exception, JS::ErrorReportBuilder::NoSideEffects) && report.report()) {
                const JSErrorReport *r = report.report();
                LogPacProblem(std::string(r->filename ? r->filename : kScriptFileName) + ":" +
                              std::to_string(r->lineno) + ": " + report.toStringResult().c_str());
                return;
            }
        }
        JS_ClearPendingException(cx);
    } else if (run.stopRequested) {
        LogPacProblem(std::string(what) + ": stopped after " + std::to_string(run.limits.timeLimit.count()) +
                      " ms");
        return;
    }
    LogPacProblem(what);
}

bool InitSource(JSContext *cx, JS::SourceText<mozilla::Utf8Unit> &source, const std::string &text) {
    return source.init(cx, text.data(), text.size(), JS::SourceOwnership::Borrowed);
}

// Compiles a helper of the script as a global function. Compiling does not bind the
// name, so it is defined on the global explicitly.
bool DefineScriptHelper(JSContext *cx, JS::HandleObject global, const PacHelperFunction &helper) {
    std::vector<const char *> argNames;
    for (const std::string &name : helper.argNames)
        argNames.push_back(name.c_str());
    JS::CompileOptions options(cx);
    options.setFileAndLine(kScriptFileName, 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    if (!InitSource(cx, source, helper.body))
        return false;
    JS::RootedObjectVector emptyScope(cx);
    JS::RootedFunction function(cx, JS::CompileFunction(cx, emptyScope, options, helper.name.c_str(),
                                                        static_cast<unsigned>(argNames.size()),
                                                        argNames.data(), source));
    if (!function)
        return false;
    JS::RootedObject functionObject(cx, JS_GetFunctionObject(function));
    return JS_DefineProperty(cx, global, helper.name.c_str(), functionObject, JSPROP_ENUMERATE);
}

JSString *NewString(JSContext *cx, const std::string &text) {
    return JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(text.data(), text.size()));
}

// The relay's server may be given as "host:port"; the URL keeps the port, the host
// argument does not, as scripts expect.
std::string HostWithoutPort(const std::string &serverHost) {
    const std::size_t colon = serverHost.rfind(':');
    if (colon == std::string::npos || colon + 1 == serverHost.size() ||
        serverHost.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return serverHost;
    return serverHost.substr(0, colon);
}

// The host goes to the entry as a call argument, never spliced into script text.
std::optional<std::string> RunInGlobal(JSContext *cx, const EngineRun &run) {
    JS::RealmOptions realmOptions;
    JS::RootedObject global(
        cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, realmOptions));
    if (!global) {
        ReportFailure(cx, run, "cannot create the script's global object");
        return std::nullopt;
    }
    JSAutoRealm realm(cx, global);
    if (!JS::InitRealmStandardClasses(cx) || !DefinePacHelpers(cx, global)) {
        ReportFailure(cx, run, "cannot set up the script's globals");
        return std::nullopt;
    }
    for (const PacHelperFunction &helper : run.program.helpers) {
        if (!DefineScriptHelper(cx, global, helper))
            ReportFailure(cx, run, ("cannot compile helper " + helper.name).c_str());
    }
    JS::CompileOptions options(cx);
    options.setFileAndLine(kScriptFileName, 1);
    JS::SourceText<mozilla::Utf8Unit> source;
    JS::RootedValue entry(cx);
    if (!InitSource(cx, source, run.program.entry) || !JS::Evaluate(cx, options, source, &entry)) {
        ReportFailure(cx, run, "proxy script failed");
        return std::nullopt;
    }
    JS::RootedValueArray<2> args(cx);
    JSString *url = NewString(cx, "https://" + run.serverHost);
    if (!url) {
        ReportFailure(cx, run, "out of memory");
        return std::nullopt;
    }
    args[0].setString(url);
    JSString *host = NewString(cx, HostWithoutPort(run.serverHost));
    if (!host) {
        ReportFailure(cx, run, "out of memory");
        return std::nullopt;
    }
    args[1].setString(host);
    JS::RootedValue answer(cx);
    if (!JS::Call(cx, JS::UndefinedHandleValue, entry, args, &answer)) {
        ReportFailure(cx, run, "proxy script failed");
        return std::nullopt;
    }
    JS::RootedString text(cx, JS::ToString(cx, answer));
    JS::UniqueChars chars = text ? JS_EncodeStringToUTF8(cx, text) : nullptr;
    if (!chars) {
        ReportFailure(cx, run, "cannot convert the script's answer");
        return std::nullopt;
    }
    return std::string(chars.get());
}

std::optional<std::string> RunInNewContext(EngineRun &run) {
    JSContext *cx = JS_NewContext(run.limits.heapBytes);
    if (!cx) {
        LogPacProblem("cannot create a script engine context");
        return std::nullopt;
    }
    JS_SetNativeStackQuota(cx, kEngineStackQuota);
    std::optional<std::string> answer;
    if (!JS::InitSelfHostedCode(cx) || !JS_AddInterruptCallback(cx, ContinueAfterInterrupt)) {
        LogPacProblem("cannot start the script engine");
    } else {
        JS_SetContextPrivate(cx, const_cast<PacServices *>(&run.services));
        bool stopped;
        {
            std::lock_guard lock(run.mutex);
            stopped = run.stopRequested;
            if (!stopped)
                run.cx = cx;
        }
        if (!stopped)
            answer = RunInGlobal(cx, run);
        std::lock_guard lock(run.mutex);
        run.cx = nullptr;
    }
    JS_DestroyContext(cx);
    return answer;
}

void *EngineThreadMain(void *argument) {
    auto &run = *static_cast<EngineRun *>(argument);
    tStopRequested = &run.stopRequested;
    std::optional<std::string> answer = RunInNewContext(run);
    std::lock_guard lock(run.mutex);
    run.answer = std::move(answer);
    run.done = true;
    run.finished.notify_all();
    return nullptr;
}

} // namespace

PacEngineGuard::PacEngineGuard() {
    EngineState expected = EngineState::NotStarted;
    if (!gEngineState.compare_exchange_strong(expected, EngineState::Running))
        return;
    if (!JS_Init()) {
        gEngineState = EngineState::ShutDown;
        LogPacProblem("cannot initialise the script engine");
        return;
    }
    owner_ = true;
}

PacEngineGuard::~PacEngineGuard() {
    if (!owner_)
        return;
    gEngineState = EngineState::ShutDown;
    JS_ShutDown();
}

bool PacEngineGuard::started() const {
    return gEngineState == EngineState::Running;
}

std::optional<std::string> RunPacProgram(const PacProgram &program, const std::string &serverHost,
                                         const PacServices &services, const PacRunLimits &limits) {
    if (gEngineState != EngineState::Running) {
        LogPacProblem("the script engine is not started");
        return std::nullopt;
    }
    if (program.entry.empty()) {
        LogPacProblem("the proxy script has no function FindProxyForURL");
        return std::nullopt;
    }
    EngineRun run(program, serverHost, services, limits);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kEngineThreadStack);
    pthread_t thread;
    const int created = pthread_create(&thread, &attributes, EngineThreadMain, &run);
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        LogPacProblem("cannot start a thread for the proxy script");
        return std::nullopt;
    }
    {
        std::unique_lock lock(run.mutex);
        if (!run.finished.wait_for(lock, limits.timeLimit, [&] { return run.done; })) {
            run.stopRequested = true;
            // Repeated, because a request can land while the script sits in a helper.
            do {
                if (run.cx)
                    JS_RequestInterruptCallback(run.cx);
            } while (!run.finished.wait_for(lock, kStopRepeat, [&] { return run.done; }));
        }
    }
    pthread_join(thread, nullptr);
    return std::move(run.answer);
}
