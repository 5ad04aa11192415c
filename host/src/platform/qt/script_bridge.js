// The host's script bridge, served into every document of the desktop app as
// window.__MURMIKA_SHELL__. It talks to the host object "murmikaShell" over QWebChannel.
// See docs/host-bridge.md for the operations and events.
(function () {
  "use strict";
  if (window.__MURMIKA_SHELL__) return;

  const pending = new Map();
  const listeners = new Map();
  let nextRequest = 1;
  let nextListener = 1;
  let hostObject = null;

  const connected = new Promise(function (resolve, reject) {
    if (typeof QWebChannel !== "function" || !window.qt || !window.qt.webChannelTransport) {
      reject("the host bridge is not available in this document");
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      hostObject = channel.objects.murmikaShell;
      hostObject.answered.connect(function (id, ok, valueJson) {
        const request = pending.get(id);
        if (!request) return;
        pending.delete(id);
        let value = null;
        try {
          value = JSON.parse(valueJson);
        } catch (error) {
          value = valueJson;
        }
        (ok ? request.resolve : request.reject)(value);
      });
      hostObject.hostEvent.connect(function (name, payloadJson) {
        const handlers = listeners.get(name);
        if (!handlers) return;
        let payload = null;
        try {
          payload = JSON.parse(payloadJson);
        } catch (error) {
          payload = payloadJson;
        }
        for (const [id, handler] of Array.from(handlers)) {
          try {
            handler({ event: name, id: id, payload: payload });
          } catch (error) {
            console.error(error);
          }
        }
      });
      resolve(hostObject);
    });
  });
  connected.catch(function () {});

  function isByteArray(value) {
    return (
      Array.isArray(value) &&
      value.every(function (n) {
        return Number.isInteger(n) && n >= 0 && n <= 255;
      })
    );
  }

  function toBase64(bytes) {
    const chunk = 0x8000;
    const parts = [];
    for (let at = 0; at < bytes.length; at += chunk) {
      parts.push(String.fromCharCode.apply(null, bytes.subarray(at, at + chunk)));
    }
    return btoa(parts.join(""));
  }

  // Byte arguments cross as base64 text beside the JSON arguments, not as a JSON number list.
  function encodeArguments(args) {
    const json = {};
    const bytes = {};
    if (args === null || typeof args !== "object" || Array.isArray(args)) {
      return { json: args === undefined ? {} : args, bytes: bytes };
    }
    for (const key of Object.keys(args)) {
      const value = args[key];
      if (value instanceof Uint8Array) {
        bytes[key] = toBase64(value);
      } else if (value instanceof ArrayBuffer) {
        bytes[key] = toBase64(new Uint8Array(value));
      } else if (ArrayBuffer.isView(value) && value.BYTES_PER_ELEMENT === 1) {
        bytes[key] = toBase64(new Uint8Array(value.buffer, value.byteOffset, value.byteLength));
      } else if (key === "fileBytes" && isByteArray(value)) {
        bytes[key] = toBase64(Uint8Array.from(value));
      } else {
        json[key] = value;
      }
    }
    return { json: json, bytes: bytes };
  }

  function invoke(command, args) {
    return connected.then(function (host) {
      return new Promise(function (resolve, reject) {
        const id = String(nextRequest++);
        const encoded = encodeArguments(args === undefined ? {} : args);
        pending.set(id, { resolve: resolve, reject: reject });
        host.invoke(id, String(command), JSON.stringify(encoded.json), encoded.bytes);
      });
    });
  }

  function listen(event, handler) {
    if (typeof handler !== "function") {
      return Promise.reject("listen needs a handler function");
    }
    const id = nextListener++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return connected.then(function () {
      return function unlisten() {
        const handlers = listeners.get(event);
        if (handlers) handlers.delete(id);
      };
    });
  }

  function emit(event, payload) {
    return invoke("event.emit", { event: event, payload: payload === undefined ? null : payload });
  }

  Object.defineProperty(window, "__MURMIKA_HOST__", { value: true });
  Object.defineProperty(window, "__MURMIKA_SHELL__", {
    value: Object.freeze({ invoke: invoke, listen: listen, emit: emit, ready: connected }),
  });
})();
