// The page's side of the game: where the scenes are, the canvas, the storage folder for the stored
// progress (IndexedDB through IDBFS, read before the game starts and written after each save),
// the loading read-out and a plain message when the game stops.
var statusBox = document.getElementById("status");
function nanadayStatus(text) {
  if (!statusBox) return;
  statusBox.textContent = text;
  statusBox.classList.toggle("gone", !text);
}

Module.arguments = ["--scenes-dir", "/scenes"];
Module.canvas = document.getElementById("canvas");
Module.print = function (text) { console.log(text); };
Module.printErr = function (text) { console.warn(text); };
Module.setStatus = function (text) {
  // "Downloading data... (n/m)" while the scenes arrive.
  var m = /\((\d+(\.\d+)?)\/(\d+)\)/.exec(text || "");
  if (m) nanadayStatus("Loading Nana's Day… " + Math.round((100 * m[1]) / m[3]) + "%");
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/nanaday");
  FS.mount(IDBFS, {}, "/nanaday");
  addRunDependency("nanaday-storage");
  FS.syncfs(true, function (err) {
    // No IndexedDB (a private window may refuse it): the game runs, its progress lasts the visit.
    if (err) console.warn("Stored progress cannot be kept in this browser: " + err);
    removeRunDependency("nanaday-storage");
  });
});

(function () {
  var busy = false, again = false;
  Module.nanadayPersist = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (err) {
      if (err) console.warn("Stored progress could not be written to the browser's storage: " + err);
      busy = false;
      Module.nanadaySaves = (Module.nanadaySaves || 0) + 1;
      if (again) { again = false; Module.nanadayPersist(); }
    });
  };
})();

// Sound: a browser starts a page's audio suspended until the player touches, clicks or types,
// and only some events count as such a gesture (a touch's end, not its start). Every gesture
// wakes a suspended sound, not just the first, so a refused attempt is tried again; a hidden page
// is silent and sound comes back when it is shown.
(function () {
  function context() { return Module.SDL2 && Module.SDL2.audioContext; }
  function wake() {
    var ctx = context();
    if (ctx && ctx.state === "suspended" && !document.hidden) ctx.resume().catch(function () {});
  }
  ["pointerup", "touchend", "mousedown", "keydown", "click"].forEach(function (type) {
    window.addEventListener(type, wake, { capture: true, passive: true });
  });
  document.addEventListener("visibilitychange", function () {
    var ctx = context();
    if (!ctx) return;
    if (document.hidden) ctx.suspend().catch(function () {}); else wake();
  });
  Module.nanadayAudioState = function () { var ctx = context(); return ctx ? ctx.state : "none"; };
})();

Module.nanadayFirstFrame = function () {
  Module.nanadayFirstFrameAt = performance.now();
  nanadayStatus("");
};

// What the page's tests read: the scene shown and where an interface object is on the screen.
// The game lays out in the canvas's device pixels; these answer in CSS pixels, where taps land.
(function () {
  function ratio() {
    var c = Module.canvas, box = c.getBoundingClientRect();
    return box.width > 0 ? c.width / box.width : 1;
  }
  function rect(text) {
    if (!text) return null;
    var v = text.split(" ").map(Number), k = ratio();
    return { x: v[0] / k, y: v[1] / k, width: v[2] / k, height: v[3] / k };
  }
  Module.nanaday = {
    scene: function () { return Module.ccall("nanaday_scene_name", "string", [], []); },
    rect: function (path) { return rect(Module.ccall("nanaday_rect", "string", ["string"], [path])); },
    tapPoint: function (path) {
      var r = Module.ccall("nanaday_tap_point", "string", ["string"], [path]), k = ratio();
      return r ? r.split(" ").map(function (v) { return Number(v) / k; }) : null;
    },
    position: function (path) {
      var r = Module.ccall("nanaday_position", "string", ["string"], [path]);
      return r ? r.split(" ").map(Number) : null;
    },
    overlayButton: function (name) {
      return rect(Module.ccall("nanaday_overlay_button", "string", ["string"], [name]));
    },
  };
})();
window.nanadayModule = Module;

Module.onAbort = function (what) { nanadayStatus("The game stopped: " + what); };
window.addEventListener("error", function (e) { nanadayStatus("The game stopped: " + (e.message || e)); });
