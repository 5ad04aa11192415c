export { isInsideHost, hostErrorText, type Unlisten } from './shell';
export * from './hostCommands';
export * from './hostEvents';
export * from './windowState';
export * from './windowControls';
export * from './desktopNotifications';
