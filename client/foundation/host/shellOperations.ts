// Names of the shell's own operations and events (window, deep link, notification, global
// shortcut). Host commands that carry the product's features are in hostCommands.ts.
export const SHELL_OPERATION = {
  windowIsFocused: 'window_is_focused',
  windowIsVisible: 'window_is_visible',
  windowIsMinimized: 'window_is_minimized',
  windowIsMaximized: 'window_is_maximized',
  windowUnminimize: 'window_unminimize',
  windowShow: 'window_show',
  windowSetFocus: 'window_set_focus',
  windowRequestAttention: 'window_request_user_attention',
  windowMinimize: 'window_minimize',
  windowToggleMaximize: 'window_toggle_maximize',
  windowClose: 'window_close',
  windowStartDragging: 'window_start_dragging',
  deepLinkCurrent: 'deep_link_get_current',
  notificationIsPermissionGranted: 'notification_is_permission_granted',
  notificationRequestPermission: 'notification_request_permission',
  notificationShow: 'notification_show',
  notificationRegisterActionTypes: 'notification_register_action_types',
  globalShortcutRegister: 'global_shortcut_register',
  globalShortcutUnregister: 'global_shortcut_unregister',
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
