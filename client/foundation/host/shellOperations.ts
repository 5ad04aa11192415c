// Names of the shell's own operations and events (window, deep link, notification, global
// shortcut), as the host's bridge documents them in docs/host-bridge.md. Host commands that carry the product's features are in hostCommands.ts.
export const SHELL_OPERATION = {
  windowIsFocused: 'window.isFocused',
  windowIsVisible: 'window.isVisible',
  windowIsMinimized: 'window.isMinimized',
  windowIsMaximized: 'window.isMaximized',
  windowUnminimize: 'window.unminimize',
  windowShow: 'window.show',
  windowSetFocus: 'window.setFocus',
  windowRequestAttention: 'window.requestUserAttention',
  windowMinimize: 'window.minimize',
  windowToggleMaximize: 'window.toggleMaximize',
  windowClose: 'window.close',
  windowStartDragging: 'window.startDragging',
  deepLinkCurrent: 'deepLink.getCurrent',
  notificationIsPermissionGranted: 'notification.isPermissionGranted',
  notificationRequestPermission: 'notification.requestPermission',
  notificationShow: 'notification.notify',
  notificationRegisterActionTypes: 'notification.registerActionTypes',
  globalShortcutRegister: 'globalShortcut.register',
  globalShortcutUnregister: 'globalShortcut.unregister',
} as const;

export const SHELL_EVENT = {
  trayAction: 'murmika://tray-action',
  updaterProgress: 'murmika://updater-progress',
  deepLink: 'murmika://deep-link',
  windowResized: 'murmika://window-resized',
  windowFocusChanged: 'murmika://window-focus-changed',
  notificationAction: 'murmika://notification-action',
  globalShortcut: 'murmika://global-shortcut',
} as const;
