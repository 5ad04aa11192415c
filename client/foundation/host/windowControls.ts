// Title bar operations on the main window.
import { SHELL_EVENT, SHELL_OPERATION } from './shellOperations';
import { shellInvoke, shellListen, type Unlisten } from './shell';

export const minimizeWindow = () => shellInvoke(SHELL_OPERATION.windowMinimize);
export const toggleMaximizeWindow = () => shellInvoke(SHELL_OPERATION.windowToggleMaximize);
export const closeWindow = () => shellInvoke(SHELL_OPERATION.windowClose);
export const startWindowDrag = () => shellInvoke(SHELL_OPERATION.windowStartDragging);

export async function isWindowMaximized(): Promise<boolean> {
  return (await shellInvoke(SHELL_OPERATION.windowIsMaximized)) === true;
}

export function onWindowResized(handler: () => void): Promise<Unlisten> {
  return shellListen(SHELL_EVENT.windowResized, () => handler());
}
